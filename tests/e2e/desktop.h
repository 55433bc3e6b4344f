#pragma once

// Driving the real program on an X display: starting it, finding its windows with xdotool,
// clicking, typing and taking pictures of window areas with ImageMagick.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varnel::test {

using namespace std::chrono_literals;

// How long a test waits for an event before it gives up on it: far longer than any event takes
// on a loaded machine, so that only an event that never comes fails the test.
inline constexpr std::chrono::milliseconds kPatience = 30s;

// Waits until `done` holds, asking again every 20 ms; false when the time ran out first.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds timeout = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Runs a shell command; its standard output with trailing blanks removed.
std::string Shell(const std::string& command);
// Runs a shell command; its standard output byte for byte.
std::string ShellBytes(const std::string& command);

struct CommandResult {
    int exitCode = -1;  // -1 when a signal ended the command
    std::string output;
};
// Runs a shell command; its exit code and its standard output and error together.
CommandResult RunCommand(const std::string& command);
// The text quoted for the shell.
std::string Quoted(const std::string& text);

// Changes to the environment a child process inherits: a variable set to a value, or removed.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A child process started in a working directory, with the test's environment changed as asked.
// Killed (by its id) when still running at the end of the object's life.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& command, const std::string& workingDirectory,
                 const std::string& outputFile = "/dev/null",
                 const EnvironmentChanges& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit code once the process has ended within the time, -1 when a signal ended it,
    // nothing while it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();
    void Stop();

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The visible top-level window of the process whose title matches the regular expression, once
// it is there; nothing after the time.
std::optional<std::string> FindWindow(pid_t pid, const std::string& title,
                                      std::chrono::milliseconds timeout = kPatience);
// True when no visible window of the process matches any more within the time.
bool WaitForWindowGone(pid_t pid, const std::string& title,
                       std::chrono::milliseconds timeout = kPatience);
// The visible top-level windows of the process, its menus and notes included.
std::vector<std::string> VisibleWindows(pid_t pid);
Geometry WindowGeometry(const std::string& window);
// The geometry that `xdotool getwindowgeometry --shell` printed.
Geometry ParseWindowGeometry(const std::string& shellLines);
// The window's opacity property, through which the program fades its windows in and out: from 0
// to 1 (opaque); nothing when the window has none (it was never faded) or is gone. `display`
// names the X display; the test's own when empty.
std::optional<double> WindowOpacity(const std::string& window, const std::string& display = {});
// Whether the window's opening effect, if it has one, has ended: the window is there and opaque,
// or was never faded.
bool EffectOver(const std::string& window, const std::string& display = {});
// Asks for the window to take this size, as another client (a window manager) would. Once the
// window has taken it and then a size of its own again, that size; nothing when it did not
// within the time.
std::optional<Geometry> SizeAfterResizeRequest(const std::string& window, int width, int height,
                                               std::chrono::milliseconds timeout = kPatience);

// A click of the left button at a point of the window.
void ClickInWindow(const std::string& window, int x, int y);
// A click of the button (1 left, 3 right) at a point of the window, with a key held (an xdotool
// key name such as "ctrl"; none when empty).
void ClickInWindow(const std::string& window, int x, int y, int button, const std::string& heldKey);
// Keys (xdotool key names) and text typed into the window that holds the focus, after giving
// the focus to `window`.
void PressKeys(const std::string& window, const std::string& keys);
void TypeText(const std::string& window, const std::string& text);
// Keys to whatever takes them now, a popup menu included, without moving the focus.
void PressKeysAsTheyAre(const std::string& keys);
// The clipboard's text; empty when nobody holds it.
std::string ClipboardText();
// Puts the text on the clipboard; true once the clipboard holds it.
bool SetClipboardText(const std::string& text);

// The pixels of an area of the window, as raw RGB bytes.
std::string CaptureArea(const std::string& window, const Geometry& area);
// The pixels of an area of a picture file, as raw RGB bytes.
std::string PictureArea(const std::string& file, const Geometry& area);
// Bytes that differ between two pictures of the same area; the larger size when the sizes
// differ.
int DifferingBytes(const std::string& a, const std::string& b);

// Ids of the processes whose parent is `pid`, children of children included.
std::vector<pid_t> Descendants(pid_t pid);
// The command name (comm) of a process.
std::string ProcessName(pid_t pid);

bool PortAnswers(int port);

}  // namespace varnel::test
