#pragma once

// For the benchmarks that start programs of their own (the program's start, the player's first
// opening): a child process with a pipe from it, on the X display, and the median of a figure.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace varnel::test {

inline long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A program started on the display (QT_QPA_PLATFORM and LD_PRELOAD of this process left out),
// in `folder`, with `settings` added to its environment; it writes to the pipe whose descriptor
// it finds in VARNEL_REPORT_FD, and to it alone when `reportOnStdout` is off. Ended (SIGTERM)
// and waited for when it goes.
class SpawnedProgram {
  public:
    SpawnedProgram(const std::string& program, std::vector<std::string> arguments,
                   std::vector<std::string> settings, const char* folder, bool reportOnStdout) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            return;
        }
        report_ = pipeEnds[0];
        settings.push_back("VARNEL_REPORT_FD=" + std::to_string(pipeEnds[1]));
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("LD_PRELOAD=", 0) != 0) {
                settings.push_back(text);
            }
        }
        arguments.insert(arguments.begin(), program);
        std::vector<char*> env = Pointers(settings);
        std::vector<char*> argv = Pointers(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        if (reportOnStdout) {
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, folder);
        started_ = MonotonicNs();
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
    }
    ~SpawnedProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (report_ >= 0) {
            close(report_);
        }
    }
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // CLOCK_MONOTONIC just before the program was started.
    long long Started() const { return started_; }

    // The next line from the pipe, without its line feed; nothing within `timeoutMs` or once
    // the pipe is closed.
    std::optional<std::string> ReadLine(int timeoutMs) {
        for (;;) {
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            pollfd wait{report_, POLLIN, 0};
            char buffer[256];
            if (poll(&wait, 1, timeoutMs) <= 0) {
                return std::nullopt;
            }
            const ssize_t got = read(report_, buffer, sizeof buffer);
            if (got <= 0) {
                return std::nullopt;
            }
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

  private:
    static std::vector<char*> Pointers(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) {
            pointers.push_back(text.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t pid_ = -1;
    int report_ = -1;
    long long started_ = 0;
    std::string pending_;
};

// Runs this benchmark program again under a virtual X display when it has none; returns only
// when it has one.
inline void EnsureDisplay(int argc, char** argv) {
    if (std::getenv("DISPLAY") != nullptr) {
        return;
    }
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                               const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1280x1024x24")};
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::exit(127);
}

// The main of a benchmark program that starts programs on the display.
inline int RunBenchmarksOnDisplay(int argc, char** argv) {
    EnsureDisplay(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace varnel::test
