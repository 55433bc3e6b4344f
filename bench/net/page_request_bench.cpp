// 1,000 sequential GET requests of a 100 KB page from a loopback server, each on a fresh
// connection: PageRequest against a bare libcurl loop with a fresh easy handle per request,
// measured in the same run, alternating in batches so that both see the same machine.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/net/measured_runs.h"
#include "net/page_request.h"
#include "tests/support/loopback_server.h"

namespace varnel::test {
namespace {

constexpr int kRequests = 1000;
constexpr int kBatch = 50;
constexpr std::size_t kPageSize = 100 * 1024;

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

size_t Append(char* data, size_t size, size_t count, void* target) {
    auto& body = *static_cast<ByteBuffer*>(target);
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

ByteBuffer BareFetch(const std::string& url) {
    ByteBuffer body;
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_perform(easy.get());
    return body;
}

ByteBuffer PageRequestFetch(const std::string& url) {
    return PageRequest(url).Perform();
}

// Time of `count` fetches; false when a page did not arrive whole.
bool TimeFetches(ByteBuffer (*fetch)(const std::string&), const std::string& url, int count,
                 Clock::duration& total) {
    const auto started = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (fetch(url).size() != kPageSize) {
            return false;
        }
    }
    total += Clock::now() - started;
    return true;
}

void PageRequestAgainstBareCurl(benchmark::State& state) {
    LoopbackServer server({LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n",
                                                 std::string(kPageSize, 'p'))});
    const std::string url = server.Address("/page?s=x&p=1");
    Clock::duration bare{};
    Clock::duration ours{};
    for (auto _ : state) {
        for (int done = 0; done < kRequests; done += kBatch) {
            if (!TimeFetches(&BareFetch, url, kBatch, bare) ||
                !TimeFetches(&PageRequestFetch, url, kBatch, ours)) {
                state.SkipWithError("a page did not arrive whole");
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(ours).count());
    }
    const auto perRequest = [&](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() /
               (static_cast<double>(kRequests) * static_cast<double>(state.iterations()));
    };
    state.counters["page_request_us"] = perRequest(ours);
    state.counters["bare_curl_us"] = perRequest(bare);
    state.counters["ratio"] = perRequest(ours) / perRequest(bare);
}

BENCHMARK(PageRequestAgainstBareCurl)->Apply(OnceInEachOfThreeRepetitions);

}  // namespace
}  // namespace varnel::test
