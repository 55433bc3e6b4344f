// An X11 session of the test's own: an Xvfb of the asked size, driven with xdotool, read with
// ImageMagick's import and xclip. No window manager runs on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "session.h"

namespace varnel::test {
namespace {

// Drives a private Xvfb server through shell commands. Start launches the server and stores its
// display name; until then display_ is empty and no other method is of use. Each input, query or
// capture is a separate command with DISPLAY set for it alone, so the test process's own
// environment stays unchanged and several sessions can live side by side.
class X11Session final : public DesktopSession {
  public:
    explicit X11Session(const SessionSize& size) : size_(size) {}

    // Returns false when no display number arrives within 30 s or the server has already ended.
    // The process id and the counter keep folders apart: the second session of process 4242 uses
    // varnel-x11-4242-2.
    bool Start() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("varnel-x11-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
        std::filesystem::create_directories(folder_ / "runtime");
        // The XDG rules want the runtime directory open to its owner alone, mode 0700.
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        // The shell opens this file as descriptor 3, then exec replaces the shell, so the child
        // process is Xvfb itself. With -noreset the server survives the moments when its last
        // client disconnects, as after a lone xdotool call.
        const std::filesystem::path number = folder_ / "display";
        // Xvfb writes its display's number to the descriptor once it takes clients.
        server_.emplace(std::vector<std::string>{"/bin/sh", "-c",
                                                 "exec Xvfb -displayfd 3 -nolisten tcp -noreset "
                                                 "-screen 0 " +
                                                     std::to_string(size_.width) + "x" +
                                                     std::to_string(size_.height) + "x24 3>" +
                                                     Quoted(number.string())},
                        folder_.string(), (folder_ / "xvfb.log").string());
        const bool started = WaitFor(
            [&] {
                std::ifstream file(number);
                std::string line;
                // good() is false if getline stopped at the end of the file instead of a newline,
                // so a half-written "9" of "99\n" is not taken for the number.
                if (std::getline(file, line) && !line.empty() && file.good()) {
                    display_ = ":" + line;
                    return true;
                }
                return false;
            },
            30s);
        return started && server_->Running();
    }

    ~X11Session() override {
        // The server goes before the folder that holds its log. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string Log() const {
        std::ifstream log(folder_ / "xvfb.log");
        return std::string(std::istreambuf_iterator<char>(log), {});
    }

    Platform Kind() const override { return Platform::X11; }

    // WAYLAND_DISPLAY and QT_QPA_PLATFORM could steer Qt away from this display, so they are
    // listed without a value.
    EnvironmentChanges ProgramEnvironment() const override {
        EnvironmentChanges changes = {{"DISPLAY", display_},
                                      {"XDG_RUNTIME_DIR", (folder_ / "runtime").string()},
                                      {"WAYLAND_DISPLAY", std::nullopt},
                                      {"QT_QPA_PLATFORM", std::nullopt},
                                      {"QT_MESSAGE_PATTERN", kMessagePattern}};
        // Scale reaches only the program; the screen keeps width x height in real pixels.
        if (size_.scale != 1) {
            changes.emplace_back("QT_SCALE_FACTOR", std::to_string(size_.scale));
        }
        return changes;
    }

    std::optional<Geometry> FindWindow(pid_t pid, const std::string& title) override {
        const std::string window = WindowId(pid, title);
        if (window.empty()) {
            return std::nullopt;
        }
        // With --shell xdotool prints NAME=value lines, which are simpler to parse than its
        // default text.
        return ParseWindowGeometry(X("xdotool getwindowgeometry --shell " + window));
    }

    // Without a window manager a mapped window stands where the program put it; the program's
    // fade may still run.
    bool Settled(pid_t pid, const std::string& title) override {
        const std::string window = WindowId(pid, title);
        return !window.empty() && test::EffectOver(window, display_);
    }

    std::string FocusedTitle() override {
        // xdotool chains the two: the window found by the first command is the one the second
        // names.
        return X("xdotool getwindowfocus getwindowname 2>/dev/null");
    }

    // Screen coordinates, as in Capture. Press and Release act wherever the pointer stands, so a
    // drag is MoveTo, Press, MoveTo, Release.
    void MoveTo(int x, int y) override {
        X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    }
    void Press(int button) override { X("xdotool mousedown " + std::to_string(button)); }
    void Release(int button) override { X("xdotool mouseup " + std::to_string(button)); }
    // The keys go to the shell unquoted, so "ctrl+a Delete" arrives as two keys in turn; Type
    // quotes its text because there each character counts.
    void Keys(const std::string& keys) override { X("xdotool key --clearmodifiers " + keys); }
    void Type(const std::string& text) override { X("xdotool type --delay 20 " + Quoted(text)); }

    // Gives bare RGB bytes, row by row without a header: an area of 10 x 4 inside the screen
    // yields 120 bytes.
    std::string Capture(const Geometry& area) override {
        return ShellBytes("DISPLAY=" + display_ + " import -window root -crop " +
                          std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                          std::to_string(area.x) + "+" + std::to_string(area.y) +
                          " +repage -depth 8 rgb:- 2>/dev/null");
    }

    std::string ClipboardText() override {
        // The clipboard's owner is another client that has to answer; the timeout ends the wait if
        // it hangs.
        return ShellBytes("DISPLAY=" + display_ +
                          " timeout 5 xclip -selection clipboard -o 2>/dev/null");
    }

    Geometry Screen() const override { return {0, 0, size_.width, size_.height}; }

  private:
    // --all demands that both process and name match; xdotool otherwise accepts either. It reads
    // the title as a regular expression, so part of a name is enough. The first match wins, and no
    // match gives an empty string.
    std::string WindowId(pid_t pid, const std::string& title) {
        return X("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name " +
                 Quoted(title) + " 2>/dev/null | head -n 1");
    }

    std::string X(const std::string& command) {
        return Shell("DISPLAY=" + display_ + " " + command);
    }

    static inline int count_ = 0;
    SessionSize size_;
    std::filesystem::path folder_;
    std::optional<ChildProcess> server_;
    std::string display_;
};

}  // namespace

std::unique_ptr<DesktopSession> StartX11Session(const SessionSize& size) {
    auto session = std::make_unique<X11Session>(size);
    // The log must be read before returning, since destroying the session deletes its folder.
    // Callers get null, with the test failure already recorded.
    if (!session->Start()) {
        ADD_FAILURE() << "Xvfb did not start (tools/setup.sh installs it); its log:\n"
                      << session->Log();
        return nullptr;
    }
    return session;
}

std::unique_ptr<DesktopSession> StartSession(Platform platform, const SessionSize& size) {
    return platform == Platform::X11 ? StartX11Session(size) : StartWaylandSession(size);
}

const char* PlatformName(Platform platform) {
    return platform == Platform::X11 ? "X11" : "Wayland";
}

}  // namespace varnel::test
