/*
 * Starts programs as child processes and drives and inspects their windows from outside. Most of
 * it runs command line tools such as xdotool, xprop and xclip through ShellBytes or its trimming
 * form Shell, and reads what they print. A test usually starts a ChildProcess, gives its pid to
 * FindWindow and hands the window id it gets, kept as text, to the functions that click, type,
 * measure and take pictures. Only SizeAfterResizeRequest speaks to the X server itself, because it
 * has to see each change of size in order.
 */
#include "desktop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

// Last: Xlib defines macros (None, Status, ...) that clash with names in other headers.
#include <X11/Xlib.h>

namespace varnel::test {
namespace {

// How often WaitForExit asks, so an exit may be noticed up to this much late. WaitFor has an
// interval of its own.
constexpr auto kPollInterval = 50ms;

// A stream from popen must be closed with pclose, which also waits for the shell. The exit status
// is dropped here, so ShellBytes does not tell its caller that a command failed.
struct PipeCloser {
    void operator()(FILE* pipe) const { pclose(pipe); }
};

// Turns the raw status of waitpid or pclose into an exit code: a process that called exit(3) gives
// 3, one ended by a signal gives -1.
std::optional<int> DecodeStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return -1;
}

// The test's environment with the changes made, as NAME=VALUE entries.
std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // The name ends at the first '=', as a value may hold more of them: "A=b=c" has the name
        // "A".
        const std::string name = text.substr(0, text.find('='));
        const bool changed =
            std::any_of(changes.begin(), changes.end(),
                        [&name](const auto& change) { return change.first == name; });
        // A changed variable is left out even when it gets a new value below. Otherwise the child
        // would have two entries of that name and might find the old one first.
        if (!changed) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        // No value means removal, so nothing is added. An empty value is different: it gives
        // "NAME=", a variable that is set but empty.
        if (value) {
            entries.push_back(name + "=" + *value);
        }
    }
    return entries;
}

// Runs in the child between fork and exec: everything it needs was made before the fork.
[[noreturn]] void ExecInDirectory(const std::vector<char*>& argv, const std::vector<char*>& envp,
                                  const std::string& workingDirectory,
                                  const std::string& outputFile) {
    // The codes 126 and 127 are how the parent learns of a failure here, through WaitForExit.
    // _exit skips the exit handlers and stream buffers copied from the test program, which must
    // not run or be written twice.
    if (chdir(workingDirectory.c_str()) != 0) {
        _exit(126);
    }
    // Opened after the change of directory, so a relative name lies in the working directory. If
    // it cannot be opened, the child keeps the test's own output.
    const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output >= 0) {
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        close(output);
    }
    // execve does not search PATH, so the first word must be a path, and a relative one counts
    // from the working directory. It returns only when it fails.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// ImageMagick's geometry of an area: <width>x<height>+<x>+<y>.
std::string Crop(const Geometry& area) {
    // An area at x 10, y 20 of 300 by 200 pixels gives "300x200+10+20".
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
           std::to_string(area.x) + "+" + std::to_string(area.y);
}

// --all asks for windows that match both the pid and the title; by default xdotool takes either.
// Of several matches only the first id is kept, and no match gives empty output.
std::string SearchCommand(pid_t pid, const std::string& title) {
    return "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name " +
           Quoted(title) + " 2>/dev/null | head -n 1";
}

// What xprop says of the window's opacity property: "_NET_WM_WINDOW_OPACITY(CARDINAL) =
// 4294967295", "_NET_WM_WINDOW_OPACITY:  not found.", or nothing when the window is gone.
std::string OpacityProperty(const std::string& window, const std::string& display) {
    return Shell((display.empty() ? "" : "DISPLAY=" + display + " ") + "xprop -id " + window +
                 " _NET_WM_WINDOW_OPACITY 2>/dev/null");
}

// The opacity that xprop's answer gives, from 0 to 1; nothing when it gives none.
std::optional<double> OpacityIn(const std::string& property) {
    // Neither the "not found." answer nor an empty one holds " = ", so both give nothing.
    const auto equals = property.find(" = ");
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    // The property is a 32-bit number whose largest value means opaque: 4294967295 gives exactly
    // 1.0, 2147483647 about 0.5.
    return static_cast<double>(std::stoul(property.substr(equals + 3))) / 0xFFFFFFFFu;
}

// Ignores the errors of a connection of the test's own, such as a window destroyed meanwhile.
int IgnoreXError(Display*, XErrorEvent*) {
    // Xlib's default handler would end the whole test program. The value returned is ignored.
    return 0;
}

// A connection of the test's own to the X display, with the errors ignored while it lives.
class OwnConnection {
  public:
    // The error handler belongs to the whole process, not to one connection, so the former one is
    // kept and put back at the end.
    OwnConnection() : display_(XOpenDisplay(nullptr)), previous_(XSetErrorHandler(IgnoreXError)) {}
    ~OwnConnection() {
        // Closing still exchanges data with the server and may bring late errors, so it comes
        // before the old handler returns.
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
        XSetErrorHandler(previous_);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    // Null when the display could not be opened; the caller has to check.
    Display* get() const { return display_; }

  private:
    Display* display_;
    XErrorHandler previous_;
};

}  // namespace

CommandResult RunCommand(const std::string& command) {
    // The parentheses make 2>&1 cover the whole command, so in "a; b" the errors of both are
    // caught.
    FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run: " + command);
    }
    CommandResult result;
    char buffer[4096];
    std::size_t count = 0;
    // Reads to the end before pclose, since closing earlier could end a command that is still
    // writing.
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, count);
    }
    result.exitCode = DecodeStatus(pclose(pipe)).value_or(-1);
    return result;
}

std::string ShellBytes(const std::string& command) {
    std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    if (!pipe) {
        throw std::runtime_error("cannot run: " + command);
    }
    std::string output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        // Appends by count, not as a C string, because picture data holds zero bytes.
        output.append(buffer, count);
    }
    return output;
}

std::string Shell(const std::string& command) {
    std::string output = ShellBytes(command);
    // The cast matters for bytes above 127, as in UTF-8 text: isspace is undefined for negative
    // values.
    while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back()))) {
        output.pop_back();
    }
    return output;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added and a new quote opened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

ChildProcess::ChildProcess(const std::vector<std::string>& command,
                           const std::string& workingDirectory, const std::string& outputFile,
                           const EnvironmentChanges& environment) {
    // Entries and pointers are made before the fork, because in a child of a program with several
    // threads an allocation could wait forever for a lock. The pointers lead into command and
    // entries, so neither may change before the fork.
    const std::vector<std::string> entries = ChangedEnvironment(environment);
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : entries) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Does not return, so the child never runs the rest of the test. The parent does not wait
        // for the exec: a program that cannot be started shows up later as exit code 127.
        ExecInDirectory(argv, envp, workingDirectory, outputFile);
    }
}

ChildProcess::~ChildProcess() {
    Stop();
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A process can be waited for only once, so its status is kept and later calls answer from it.
    while (!status_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = DecodeStatus(status);
            break;
        }
        // Checked after waitpid, so a timeout of zero still asks once; Running relies on that.
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return status_;
}

bool ChildProcess::Running() {
    return !WaitForExit(0ms).has_value();
}

void ChildProcess::Stop() {
    // Running also collects a process that has already ended, so no signal goes to an id the
    // system may have given away again. It makes a second Stop do nothing, too.
    if (pid_ > 0 && Running()) {
        kill(pid_, SIGKILL);
        int status = 0;
        // Waits without a limit, so the process is gone and leaves no zombie when Stop returns.
        // Only the process itself is killed, not its children.
        waitpid(pid_, &status, 0);
        status_ = -1;
    }
}

std::optional<std::string> FindWindow(pid_t pid, const std::string& title,
                                      std::chrono::milliseconds timeout) {
    std::string window;
    // The condition stores each answer in window, which is therefore still empty when the time ran
    // out.
    WaitFor([&] { return !(window = Shell(SearchCommand(pid, title))).empty(); }, timeout);
    return window.empty() ? std::nullopt : std::optional(window);
}

bool WaitForWindowGone(pid_t pid, const std::string& title, std::chrono::milliseconds timeout) {
    // Only visible windows are searched, so a hidden window counts as gone, as do those of a
    // process that has ended.
    return WaitFor([&] { return Shell(SearchCommand(pid, title)).empty(); }, timeout);
}

std::vector<std::string> VisibleWindows(pid_t pid) {
    std::istringstream lines(Shell("xdotool search --all --onlyvisible --pid " +
                                   std::to_string(pid) + " --name '' 2>/dev/null"));
    std::vector<std::string> windows;
    for (std::string line; std::getline(lines, line);) {
        windows.push_back(line);
    }
    return windows;
}

Geometry WindowGeometry(const std::string& window) {
    return ParseWindowGeometry(Shell("xdotool getwindowgeometry --shell " + window));
}

Geometry ParseWindowGeometry(const std::string& shellLines) {
    std::istringstream lines(shellLines);
    Geometry geometry;
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        // Lines without '=' are skipped and missing keys stay 0, so empty output gives a geometry
        // of zeros. "X=10" and "WIDTH=300" alone give x 10, width 300 and zeros for the rest.
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const int value = std::stoi(line.substr(equals + 1));
        if (key == "X") {
            geometry.x = value;
        } else if (key == "Y") {
            geometry.y = value;
        } else if (key == "WIDTH") {
            geometry.width = value;
        } else if (key == "HEIGHT") {
            geometry.height = value;
        }
    }
    return geometry;
}

std::optional<double> WindowOpacity(const std::string& window, const std::string& display) {
    return OpacityIn(OpacityProperty(window, display));
}

bool EffectOver(const std::string& window, const std::string& display) {
    const std::string property = OpacityProperty(window, display);
    // WindowOpacity gives nothing both for a window never faded and for one that is gone, so the
    // text itself is asked: "not found." is true, an empty answer false. An opacity that is
    // missing never equals 1.0.
    return property.ends_with("not found.") || OpacityIn(property) == 1.0;
}

std::optional<Geometry> SizeAfterResizeRequest(const std::string& window, int width, int height,
                                               std::chrono::milliseconds timeout) {
    const OwnConnection connection;
    Display* display = connection.get();
    if (display == nullptr) {
        return std::nullopt;
    }
    const auto id = static_cast<Window>(std::stoul(window));
    // The window's changes of size reach this connection as events, each in turn.
    XSelectInput(display, id, StructureNotifyMask);
    XResizeWindow(display, id, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display);
    // Asked for 300x200, a window that then settles on 320x240 sends both sizes: the first sets
    // this flag, the second becomes the answer. Other sizes seen before the asked one are passed
    // over.
    bool tookTheAskedSize = false;
    std::optional<Geometry> answer;
    WaitFor(
        [&] {
            // XNextEvent blocks on an empty queue, so XPending is asked first; that leaves the
            // timeout to WaitFor.
            while (!answer && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                // The selected mask also brings events such as mapping and destruction.
                if (event.type != ConfigureNotify || event.xconfigure.window != id) {
                    continue;
                }
                const XConfigureEvent& change = event.xconfigure;
                if (change.width == width && change.height == height) {
                    tookTheAskedSize = true;
                } else if (tookTheAskedSize) {
                    answer = Geometry{change.x, change.y, change.width, change.height};
                }
            }
            return answer.has_value();
        },
        timeout);
    return answer;
}

void ClickInWindow(const std::string& window, int x, int y) {
    ClickInWindow(window, x, y, 1, {});
}

void ClickInWindow(const std::string& window, int x, int y, int button,
                   const std::string& heldKey) {
    // No --sync: it waits for a motion, and there is none when the pointer is already there. The
    // X server takes the move and the click in turn, so the click lands where the pointer went.
    const std::string click = "click " + std::to_string(button);
    // The key goes down, the click follows and the key comes up in one xdotool call, so it is not
    // left held for later input.
    Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
          std::to_string(y) + " " +
          (heldKey.empty() ? click : "keydown " + heldKey + " " + click + " keyup " + heldKey));
}

void PressKeys(const std::string& window, const std::string& keys) {
    // The keys are not quoted, so several names parted by blanks are pressed one after another.
    Shell("xdotool windowfocus --sync " + window + " key --clearmodifiers " + keys);
}

void TypeText(const std::string& window, const std::string& text) {
    Shell("xdotool windowfocus --sync " + window + " type --delay 20 " + Quoted(text));
}

void PressKeysAsTheyAre(const std::string& keys) {
    Shell("xdotool key " + keys);
}

std::string ClipboardText() {
    // The text comes from the client that holds the clipboard, so the limit of 5 seconds keeps one
    // that does not answer from hanging the test. Blanks at the end are kept, which
    // SetClipboardText needs for its exact comparison.
    return ShellBytes("timeout 5 xclip -selection clipboard -o 2>/dev/null");
}

bool SetClipboardText(const std::string& text) {
    // xclip takes the clipboard and answers for it from a process of its own, until another
    // client takes it.
    Shell("printf %s " + Quoted(text) + " | xclip -selection clipboard -i >/dev/null 2>&1");
    // Reads the text back until it matches, as xclip may take the clipboard only after the shell
    // has returned.
    return WaitFor([&] { return ClipboardText() == text; });
}

std::string CaptureArea(const std::string& window, const Geometry& area) {
    // Three bytes a pixel without a header, so 300 by 200 pixels give 180000 bytes. PictureArea
    // uses the same form, so DifferingBytes can compare the two.
    return ShellBytes("import -window " + window + " -crop " + Crop(area) +
                      " +repage -depth 8 rgb:-");
}

std::string PictureArea(const std::string& file, const Geometry& area) {
    return ShellBytes("convert " + Quoted(file) + " -crop " + Crop(area) +
                      " +repage -depth 8 rgb:-");
}

int DifferingBytes(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return static_cast<int>(std::max(a.size(), b.size()));
    }
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Counts bytes, not pixels: one pixel can add up to 3.
        count += a[i] != b[i];
    }
    return count;
}

std::vector<pid_t> Descendants(pid_t pid) {
    std::vector<pid_t> found;
    std::vector<pid_t> parents{pid};
    // Each process found is itself put on the list, so its children are looked for in a later pass
    // over /proc. The starting pid is not part of the result.
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream stat(entry.path() / "stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // pid (comm) state ppid ...: the command name may hold blanks and parentheses.
            const auto close = text.rfind(')');
            // A process may end between the listing and the reading; its text is then empty and it
            // is skipped.
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream rest(text.substr(close + 1));
            std::string state;
            pid_t ppid = 0;
            // From "12 (a) b) S 7" the text after the last parenthesis is " S 7", which gives
            // state S and parent 7.
            rest >> state >> ppid;
            if (ppid == parent) {
                const pid_t child = std::stoi(name);
                found.push_back(child);
                parents.push_back(child);
            }
        }
    }
    return found;
}

std::string ProcessName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    // Stays empty when the process is gone. Linux cuts this name to 15 characters, so longer
    // program names must be compared in their short form.
    std::getline(comm, name);
    return name;
}

bool PortAnswers(int port) {
    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
    if (socketFd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // True as soon as something listens on the port at 127.0.0.1. Nothing is sent, so the server
    // sees a connection that closes at once.
    const bool answers =
        connect(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socketFd);
    return answers;
}

}  // namespace varnel::test
