// Peak resident memory of one page load of a 50 MB result page, LoadResultPage fetching it from a
// loopback server, decoding it and filling the list, and what stays resident after it. The server
// runs in a child process, so the page it holds does not count in the figures of this one.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/search/hit_pages.h"
#include "bench/toolkit_main.h"
#include "search/search_state.h"
#include "tests/support/loopback_server.h"
#include "tests/support/process_status.h"
#include "tests/support/search_window.h"

namespace varnel::test {
namespace {

constexpr std::size_t kPageBytes = 50u << 20;

// A UTF-8 result page of whole hits, between `bytes` and 1 % more.
std::string ResultPageOf(std::size_t bytes) {
    const std::size_t overhead = BenchPage(0).size();
    double hitBytes = static_cast<double>(BenchPage(100).size() - overhead) / 100;
    std::string page;
    for (int tries = 0; tries < 5; ++tries) {
        const int count = static_cast<int>(static_cast<double>(bytes - overhead) / hitBytes) + 1;
        page = BenchPage(count);
        if (page.size() >= bytes && page.size() <= bytes + bytes / 100) {
            break;
        }
        hitBytes = static_cast<double>(page.size() - overhead) / count;
    }
    return page;
}

// The page server in a child process. It serves until this process closes the pipe to it.
class PageServerProcess {
  public:
    PageServerProcess() {
        int portPipe[2];
        int stopPipe[2];
        if (pipe(portPipe) != 0 || pipe(stopPipe) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        child_ = fork();
        if (child_ == 0) {
            close(portPipe[0]);
            close(stopPipe[1]);
            Serve(portPipe[1], stopPipe[0]);
        }
        close(portPipe[1]);
        close(stopPipe[0]);
        stop_ = stopPipe[1];
        if (read(portPipe[0], &port_, sizeof port_) != sizeof port_ ||
            read(portPipe[0], &pageBytes_, sizeof pageBytes_) != sizeof pageBytes_) {
            std::fprintf(stderr, "the page server did not start\n");
            std::exit(1);
        }
        close(portPipe[0]);
    }
    ~PageServerProcess() {
        close(stop_);
        waitpid(child_, nullptr, 0);
    }
    PageServerProcess(const PageServerProcess&) = delete;
    PageServerProcess& operator=(const PageServerProcess&) = delete;

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::size_t PageBytes() const { return pageBytes_; }

  private:
    [[noreturn]] static void Serve(int portOut, int stopIn) {
        const std::string reply = LoopbackServer::Response(200, "OK", "Content-Type: text/html\r\n",
                                                           ResultPageOf(kPageBytes));
        const std::size_t pageBytes = reply.size();
        {
            LoopbackServer server([&reply](const std::string&) { return ServerReply{reply}; });
            const int port = server.Port();
            if (write(portOut, &port, sizeof port) != sizeof port ||
                write(portOut, &pageBytes, sizeof pageBytes) != sizeof pageBytes) {
                _exit(1);
            }
            close(portOut);
            char byte;
            while (read(stopIn, &byte, 1) > 0) {
            }
        }
        _exit(0);
    }

    pid_t child_ = -1;
    int stop_ = -1;
    int port_ = 0;
    std::size_t pageBytes_ = 0;
};

PageServerProcess* server = nullptr;

void PeakMemoryOf50MBPage(benchmark::State& state) {
    const SearchControls controls = BuildSearchWindow();
    SearchState search;
    search.siteAddress = server->Address();
    search.currentPage = 1;
    const std::size_t before = StatusBytes("VmRSS");
    std::int32_t rows = 0;
    for (auto _ : state) {
        rows = LoadResultPage(search, controls);
    }
    const std::size_t peak = StatusBytes("VmHWM");
    // What the loaded page holds until the next load: the page text, the matcher, the rows.
    const std::size_t after = StatusBytes("VmRSS");
    const double page = static_cast<double>(server->PageBytes());
    state.counters["page_mb"] = page / 1e6;
    state.counters["rows"] = rows;
    state.counters["rss_before_mb"] = static_cast<double>(before) / 1e6;
    state.counters["peak_rss_mb"] = static_cast<double>(peak) / 1e6;
    // What the load itself took on top of the program that was already running.
    state.counters["peak_rss_per_page_byte"] = static_cast<double>(peak - before) / page;
    state.counters["peak_total_rss_per_page_byte"] = static_cast<double>(peak) / page;
    state.counters["rss_after_mb"] = static_cast<double>(after) / 1e6;
    state.counters["rss_after_per_page_byte"] = static_cast<double>(after - before) / page;
    if (rows == 0) {
        state.SkipWithError("the 50 MB page gave no rows");
    }
}
// One page load: the peak of the process is only meaningful for the first.
BENCHMARK(PeakMemoryOf50MBPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    // Before any thread of ours, the toolkit's or libcurl's exists.
    varnel::test::PageServerProcess pageServer;
    varnel::test::server = &pageServer;
    return varnel::test::RunBenchmarksWithToolkit(argc, argv);
}
