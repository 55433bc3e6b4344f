// The program's start as the user sees it, beside a minimal Qt Widgets window in the same run:
// from starting the process to the first frame its window paints (contents drawn and handed to
// the window system, not only mapped), the end of the opening fade beside it, and the resident
// memory 2 s after the start. Both programs run under the same X display (a virtual one when
// there is none), with the probe of first_frame_probe.cpp preloaded, and take turns at going
// first.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/spawned_program.h"

namespace varnel::test {
namespace {

constexpr int kStartsEach = 9;
constexpr int kAnswerMs = 10'000;
constexpr long long kMemoryAfterNs = 2'000'000'000LL;

struct Start {
    double firstFrameMs = 0;
    double opaqueMs = 0;
    double rssMb = 0;
};

double ResidentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// One start of `program` in the source folder, where the program finds its skin. Nothing when
// its window painted no frame, or did not become opaque, within kAnswerMs.
std::optional<Start> StartOnce(const std::string& program) {
    SpawnedProgram child(program, {}, {"LD_PRELOAD=" VARNEL_FIRST_FRAME_PROBE}, VARNEL_SOURCE_DIR,
                         false);
    if (!child.Running()) {
        return std::nullopt;
    }
    Start start;
    bool frame = false;
    bool opaque = false;
    while (!(frame && opaque)) {
        const std::optional<std::string> line = child.ReadLine(kAnswerMs);
        if (!line) {
            return std::nullopt;
        }
        std::istringstream words(*line);
        std::string what;
        long long at = 0;
        words >> what >> at;
        const double ms = static_cast<double>(at - child.Started()) / 1e6;
        if (what == "frame") {
            start.firstFrameMs = ms;
            frame = true;
        } else if (what == "opaque") {
            start.opaqueMs = ms;
            opaque = true;
        }
    }
    const long long rest = child.Started() + kMemoryAfterNs - MonotonicNs();
    std::this_thread::sleep_for(std::chrono::nanoseconds(rest > 0 ? rest : 0));
    start.rssMb = ResidentMb(child.Pid());
    return start;
}

void BM_StartToFirstPaintedFrame_AgainstMinimalQtWindow(benchmark::State& state) {
    std::vector<double> programFrame, programOpaque, programRss, minimalFrame, minimalRss;
    for (auto _ : state) {
        for (int run = 0; run < kStartsEach; ++run) {
            const bool programFirst = run % 2 == 0;
            for (const bool isProgram : {programFirst, !programFirst}) {
                const std::optional<Start> start =
                    StartOnce(isProgram ? VARNEL_PROGRAM : VARNEL_MINIMAL_WINDOW);
                if (!start || start->rssMb <= 0) {
                    state.SkipWithError("a window painted no frame within 10 s");
                    return;
                }
                (isProgram ? programFrame : minimalFrame).push_back(start->firstFrameMs);
                (isProgram ? programRss : minimalRss).push_back(start->rssMb);
                if (isProgram) {
                    programOpaque.push_back(start->opaqueMs);
                }
            }
        }
        state.SetIterationTime(Median(programFrame) / 1e3);
    }
    state.counters["program_first_frame_ms"] = Median(programFrame);
    state.counters["minimal_first_frame_ms"] = Median(minimalFrame);
    state.counters["ratio"] = Median(programFrame) / Median(minimalFrame);
    state.counters["program_fade_end_ms"] = Median(programOpaque);
    state.counters["program_rss_mb"] = Median(programRss);
    state.counters["minimal_rss_mb"] = Median(minimalRss);
    state.counters["rss_ratio"] = Median(programRss) / Median(minimalRss);
}
BENCHMARK(BM_StartToFirstPaintedFrame_AgainstMinimalQtWindow)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    return varnel::test::RunBenchmarksOnDisplay(argc, argv);
}
