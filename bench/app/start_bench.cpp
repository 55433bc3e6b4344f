// The program's start as the user meets it, beside a minimal Qt Widgets window in the same run:
// from starting the process to the first frame that the X server shows with the window's
// content, read from outside (this process polls the window's pixels with XGetImage, as a
// screen would show them), and the resident memory 2 s after the start. Both programs run under
// the same X display (a virtual one when there is none) and take turns at going first; each
// figure is the median of the starts, each ratio that of the rounds of starts, with its spread.
// A third program takes its turn too, for comparison: the main window's content made the plain
// Qt way (look_alike_window.cpp), which shows what that content costs by itself.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_spread.h"
#include "bench/spawned_program.h"

namespace varnel::test {
namespace {

constexpr int kStartsEach = 15;
constexpr long long kGiveUpNs = 10'000'000'000LL;
constexpr long long kMemoryAfterNs = 2'000'000'000LL;
constexpr auto kPollPause = std::chrono::microseconds(200);
// A frame shows the window's content when it differs from the settled window in no more than
// this share of its pixels: a blinking text cursor is all that may still change.
constexpr double kUnsettledShare = 0.005;

struct Start {
    double firstFrameMs = 0;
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

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using Image = std::unique_ptr<XImage, ImageDestroyer>;

// The pixels of one frame and when they were read.
struct Frame {
    long long readNs = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The X server as another client sees it: the shown top-level windows of a process and their
// pixels.
class ScreenReader {
  public:
    ScreenReader() : display_(XOpenDisplay(nullptr)) {
        if (display_) {
            pidAtom_ = XInternAtom(display_.get(), "_NET_WM_PID", False);
        }
    }
    bool Open() const { return display_ != nullptr; }

    // The largest viewable top-level window of `pid`; 0 when it shows none yet.
    Window ShownWindowOf(pid_t pid) {
        Display* display = display_.get();
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = 0;
        long long foundArea = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (PidOf(children[i]) == pid &&
                    XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable &&
                    static_cast<long long>(attributes.width) * attributes.height > foundArea) {
                    found = children[i];
                    foundArea = static_cast<long long>(attributes.width) * attributes.height;
                }
            }
            XFree(children);
        }
        return found;
    }

    // What the server shows of `window` now; nothing once it is gone.
    std::optional<Frame> Read(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_.get(), window, &attributes)) {
            return std::nullopt;
        }
        Image image(XGetImage(display_.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
        const long long read = MonotonicNs();
        if (!image) {
            return std::nullopt;
        }
        if (image->bits_per_pixel != 32) {
            return std::nullopt;
        }
        const auto width = static_cast<std::size_t>(image->width);
        Frame frame{read, image->width, image->height, {}};
        frame.pixels.resize(width * static_cast<std::size_t>(image->height));
        for (int y = 0; y < image->height; ++y) {
            std::memcpy(frame.pixels.data() + width * static_cast<std::size_t>(y),
                        image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                        width * sizeof(std::uint32_t));
        }
        return frame;
    }

  private:
    pid_t PidOf(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        pid_t pid = -1;
        if (XGetWindowProperty(display_.get(), window, pidAtom_, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32 && items == 1) {
                pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
            }
            XFree(data);
        }
        return pid;
    }

    std::unique_ptr<Display, DisplayCloser> display_;
    Atom pidAtom_ = 0;
};

bool ShowsContent(const Frame& frame, const Frame& settled) {
    if (frame.width != settled.width || frame.height != settled.height) {
        return false;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        differing += frame.pixels[i] != settled.pixels[i] ? 1 : 0;
    }
    return static_cast<double>(differing) <=
           kUnsettledShare * static_cast<double>(frame.pixels.size());
}

// One start of `program` in the source folder, where the program finds its skin: its window's
// frames as they change, polled until 2 s after the start, then the first of them that shows
// the settled window's content. Nothing when no window showed within 10 s.
std::optional<Start> StartOnce(ScreenReader& screen, const std::string& program) {
    SpawnedProgram child(program, {}, {}, VARNEL_SOURCE_DIR, false);
    if (!child.Running()) {
        return std::nullopt;
    }
    Window window = 0;
    while (window == 0) {
        if (MonotonicNs() - child.Started() > kGiveUpNs) {
            return std::nullopt;
        }
        window = screen.ShownWindowOf(child.Pid());
    }
    std::vector<Frame> changes;
    while (MonotonicNs() - child.Started() < kMemoryAfterNs) {
        std::optional<Frame> frame = screen.Read(window);
        if (!frame) {
            return std::nullopt;
        }
        if (changes.empty() || frame->pixels != changes.back().pixels) {
            changes.push_back(std::move(*frame));
        }
        std::this_thread::sleep_for(kPollPause);
    }
    Start start;
    start.rssMb = ResidentMb(child.Pid());
    const std::optional<Frame> settled = screen.Read(window);
    if (!settled) {
        return std::nullopt;
    }
    for (const Frame& frame : changes) {
        if (ShowsContent(frame, *settled)) {
            start.firstFrameMs = static_cast<double>(frame.readNs - child.Started()) / 1e6;
            return start;
        }
    }
    return std::nullopt;
}

// The programs of one round, which take turns at going first. VARNEL_START_COMPARE may name
// another build of the program, whose starts then take their turns too: a change is measured
// against the program before it in the same run.
enum Program { kTheProgram, kMinimal, kLookAlike, kCompared };

std::vector<std::string> ProgramFiles() {
    std::vector<std::string> files = {VARNEL_PROGRAM, VARNEL_MINIMAL_WINDOW,
                                      VARNEL_LOOK_ALIKE_WINDOW};
    if (const char* compared = std::getenv("VARNEL_START_COMPARE")) {
        files.emplace_back(compared);
    }
    return files;
}

// VARNEL_START_ROUNDS may ask for more rounds than kStartsEach, for a finer comparison.
int Rounds() {
    const char* rounds = std::getenv("VARNEL_START_ROUNDS");
    return rounds != nullptr ? std::max(kStartsEach, std::atoi(rounds)) : kStartsEach;
}

void BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow(benchmark::State& state) {
    ScreenReader screen;
    if (!screen.Open()) {
        state.SkipWithError("no X display to read");
        return;
    }
    const std::vector<std::string> files = ProgramFiles();
    const int programs = static_cast<int>(files.size());
    const int rounds = Rounds();
    std::vector<std::vector<double>> frames(files.size()), rss(files.size());
    RoundRatios frameRatios, rssRatios, lookAlikeFrameRatios, lookAlikeRssRatios, comparedRatios;
    for (auto _ : state) {
        for (int run = 0; run < rounds; ++run) {
            std::vector<Start> round(files.size());
            for (int turn = 0; turn < programs; ++turn) {
                const int which = (run + turn) % programs;
                const std::optional<Start> start = StartOnce(screen, files[which]);
                if (!start || start->rssMb <= 0) {
                    state.SkipWithError("a window showed no content within 10 s");
                    return;
                }
                round[which] = *start;
            }
            for (int which = 0; which < programs; ++which) {
                frames[which].push_back(round[which].firstFrameMs);
                rss[which].push_back(round[which].rssMb);
            }
            frameRatios.Add(round[kTheProgram].firstFrameMs, round[kMinimal].firstFrameMs);
            rssRatios.Add(round[kTheProgram].rssMb, round[kMinimal].rssMb);
            lookAlikeFrameRatios.Add(round[kTheProgram].firstFrameMs,
                                     round[kLookAlike].firstFrameMs);
            lookAlikeRssRatios.Add(round[kTheProgram].rssMb, round[kLookAlike].rssMb);
            if (programs > kCompared) {
                comparedRatios.Add(round[kTheProgram].firstFrameMs, round[kCompared].firstFrameMs);
            }
        }
        state.SetIterationTime(MedianOf(frames[kTheProgram]) / 1e3);
    }
    state.counters["starts_each"] = rounds;
    state.counters["program_first_frame_ms"] = MedianOf(frames[kTheProgram]);
    state.counters["minimal_first_frame_ms"] = MedianOf(frames[kMinimal]);
    state.counters["look_alike_first_frame_ms"] = MedianOf(frames[kLookAlike]);
    frameRatios.Report(state, "ratio");
    lookAlikeFrameRatios.Report(state, "ratio_to_look_alike");
    state.counters["program_rss_mb"] = MedianOf(rss[kTheProgram]);
    state.counters["minimal_rss_mb"] = MedianOf(rss[kMinimal]);
    state.counters["look_alike_rss_mb"] = MedianOf(rss[kLookAlike]);
    rssRatios.Report(state, "rss_ratio");
    lookAlikeRssRatios.Report(state, "rss_ratio_to_look_alike");
    if (programs > kCompared) {
        state.counters["compared_first_frame_ms"] = MedianOf(frames[kCompared]);
        state.counters["compared_rss_mb"] = MedianOf(rss[kCompared]);
        comparedRatios.Report(state, "ratio_to_compared");
    }
}
BENCHMARK(BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    return varnel::test::RunBenchmarksOnDisplay(argc, argv);
}
