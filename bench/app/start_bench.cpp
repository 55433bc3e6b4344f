// The program's start as the user sees it, beside a minimal Qt Widgets window in the same run:
// from starting the process to the first frame its window paints (contents drawn and handed to
// the window system, not only mapped), the end of the opening fade beside it, and the resident
// memory 2 s after the start. Both programs run under the same X display (a virtual one when
// there is none), with the probe of first_frame_probe.cpp preloaded, and take turns at going
// first.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace varnel::test {
namespace {

constexpr int kStartsEach = 9;
constexpr int kAnswerMs = 10'000;

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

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

// Reads "frame <ns>" and "opaque <ns>" from the probe, each relative to `started`.
std::optional<Start> ReadProbe(int fd, long long started) {
    Start start;
    bool frame = false;
    bool opaque = false;
    std::string pending;
    while (!(frame && opaque)) {
        pollfd wait{fd, POLLIN, 0};
        char buffer[256];
        if (poll(&wait, 1, kAnswerMs) <= 0) {
            return std::nullopt;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return std::nullopt;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::istringstream line(pending.substr(0, end));
            pending.erase(0, end + 1);
            std::string what;
            long long at = 0;
            line >> what >> at;
            const double ms = static_cast<double>(at - started) / 1e6;
            if (what == "frame") {
                start.firstFrameMs = ms;
                frame = true;
            } else if (what == "opaque") {
                start.opaqueMs = ms;
                opaque = true;
            }
        }
    }
    return start;
}

// One start of `program` in the source folder (where the program finds its skin).
std::optional<Start> StartOnce(const std::string& program) {
    int probe[2];
    if (pipe(probe) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> settings = {"LD_PRELOAD=" VARNEL_FIRST_FRAME_PROBE,
                                         "VARNEL_FIRST_FRAME_FD=" + std::to_string(probe[1])};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("LD_PRELOAD=", 0) != 0) {
            settings.push_back(text);
        }
    }
    std::vector<char*> env;
    for (std::string& text : settings) {
        env.push_back(text.data());
    }
    env.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, probe[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, VARNEL_SOURCE_DIR);
    pid_t pid = -1;
    const long long started = MonotonicNs();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(probe[1]);
    std::optional<Start> start;
    if (spawned == 0) {
        start = ReadProbe(probe[0], started);
        const long long twoSeconds = started + 2'000'000'000LL;
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(std::max(0LL, twoSeconds - MonotonicNs())));
        if (start) {
            start->rssMb = ResidentMb(pid);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    close(probe[0]);
    return start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_StartToFirstPaintedFrame_AgainstMinimalQtWindow(benchmark::State& state) {
    std::vector<double> programFrame, programOpaque, programRss, minimalFrame, minimalRss;
    for (auto _ : state) {
        for (int run = 0; run < kStartsEach; ++run) {
            const bool programFirst = run % 2 == 0;
            for (const bool isProgram : {programFirst, !programFirst}) {
                const std::optional<Start> start =
                    StartOnce(isProgram ? VARNEL_PROGRAM : VARNEL_MINIMAL_WINDOW);
                if (!start) {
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
    // The windows need a display: a virtual one when there is none.
    if (std::getenv("DISPLAY") == nullptr) {
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                   const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1280x1024x24")};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        return 127;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
