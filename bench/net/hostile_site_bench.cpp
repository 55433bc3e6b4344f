// The page request against hostile sites, as the user's process feels it:
// - 1,000 requests against a server that sets 50 new cookies of 1.5 KB with every answer: the
//   resident memory after the first 100 and after all 1,000, and the time of the last 100 against
//   the first 100 (the bare libcurl request against the same server is shown beside, for scale);
// - a body without an end: the process's peak resident memory during the request, above its size
//   before it, against the body cap.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "bench/net/measured_runs.h"
#include "net/page_request.h"
#include "tests/support/loopback_server.h"
#include "tests/support/process_status.h"

namespace varnel::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSprayRequests = 1000;
constexpr int kSprayWindow = 100;
constexpr int kCookiesPerAnswer = 50;
constexpr std::size_t kCookieValueBytes = 1500;

// Memory the process holds, after the allocator has handed back what it can.
std::size_t ResidentBytes() {
    malloc_trim(0);
    return StatusBytes("VmRSS");
}

double Megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / static_cast<double>(1 << 20);
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

ServerHandler Sprayer() {
    return [answers = 0](const std::string&) mutable {
        std::string lines;
        for (int i = 0; i < kCookiesPerAnswer; ++i) {
            lines += "Set-Cookie: s" + std::to_string(answers) + "x" + std::to_string(i) + "=" +
                     std::string(kCookieValueBytes, 'c') + "; Path=/\r\n";
        }
        ++answers;
        return LoopbackServer::Reply(200, "OK", lines, std::string(2048, 'p'));
    };
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// A bare libcurl GET with a fresh handle and no cookie engine.
void BareFetch(const std::string& url) {
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_perform(easy.get());
}

void CookieSprayOf1000Requests(benchmark::State& state) {
    for (auto _ : state) {
        LoopbackServer server(Sprayer());
        server.CountRequestsOnly();
        const std::string url = server.Address("/spray?s=x&p=1");
        Clock::duration first{};
        Clock::duration last{};
        std::size_t afterFirst = 0;
        for (int i = 0; i < kSprayRequests; ++i) {
            const auto started = Clock::now();
            if (PageRequest(url).Perform().empty()) {
                state.SkipWithError("a page did not arrive");
                return;
            }
            const auto took = Clock::now() - started;
            first += i < kSprayWindow ? took : Clock::duration{};
            last += i >= kSprayRequests - kSprayWindow ? took : Clock::duration{};
            if (i == kSprayWindow - 1) {
                afterFirst = ResidentBytes();
            }
        }
        const std::size_t atEnd = ResidentBytes();
        const auto bareStarted = Clock::now();
        for (int i = 0; i < kSprayWindow; ++i) {
            BareFetch(url);
        }
        const auto bare = Clock::now() - bareStarted;
        state.SetIterationTime(std::chrono::duration<double>(first + last).count());
        state.counters["rss_growth_mb"] = Megabytes(atEnd) - Megabytes(afterFirst);
        state.counters["first_100_ms"] = Milliseconds(first);
        state.counters["last_100_ms"] = Milliseconds(last);
        state.counters["last_to_first"] = Milliseconds(last) / Milliseconds(first);
        state.counters["bare_curl_100_ms"] = Milliseconds(bare);
    }
}

BENCHMARK(CookieSprayOf1000Requests)->Apply(OnceInEachOfThreeRepetitions);

// Starts the process's peak resident memory afresh at its present size; false when the kernel
// does not let it.
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

void EndlessBodyPeakMemory(benchmark::State& state) {
    ServerReply endless{"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n",
                        ServerReply::Then::Endless};
    endless.endless = std::string(64 * 1024, 'e');
    LoopbackServer server({endless});
    const std::string url = server.Address("/endless?s=x&p=1");
    for (auto _ : state) {
        PageRequest request(url);
        const std::size_t before = ResidentBytes();
        if (!ResetPeakMemory()) {
            state.SkipWithError("the peak resident memory cannot be reset here");
            return;
        }
        const auto started = Clock::now();
        const bool empty = request.Perform().empty();
        const auto took = Clock::now() - started;
        const std::size_t peak = StatusBytes("VmHWM");
        if (!empty || request.failure != RequestFailure::TooLarge) {
            state.SkipWithError("the endless body was not stopped at the cap");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        const std::size_t above = peak > before ? peak - before : 0;
        state.counters["peak_above_start_mb"] = Megabytes(above);
        state.counters["cap_mb"] = Megabytes(request.transport.bodyCap);
        state.counters["peak_per_cap"] =
            static_cast<double>(above) / static_cast<double>(request.transport.bodyCap);
    }
}

BENCHMARK(EndlessBodyPeakMemory)->Apply(OnceInEachOfThreeRepetitions);

}  // namespace
}  // namespace varnel::test
