#pragma once

// A desktop session of the test's own for the built program: a display server it starts, the
// user's mouse and keys through that server, what the screen shows and what the clipboard holds.
// The same steps drive the program on X11 (Xvfb, xdotool) and on Wayland (a headless compositor
// with virtual input devices).

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "desktop.h"

namespace varnel::test {

enum class Platform { X11, Wayland };

// How the program is told to write Qt's messages: each with its kind ("qt warning: ...").
inline constexpr const char* kMessagePattern = "qt %{type}: %{message}";

struct SessionSize {
    int width = 1280;
    int height = 800;
    // The program's QT_SCALE_FACTOR; 1 leaves it unset.
    int scale = 1;
};

// Mouse buttons as xdotool numbers them.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

class DesktopSession {
  public:
    virtual ~DesktopSession() = default;

    virtual Platform Kind() const = 0;
    // What the program's environment needs to run as a client of this session.
    virtual EnvironmentChanges ProgramEnvironment() const = 0;

    // Where the visible top-level window of the process whose title matches the regular
    // expression stands on the screen; nothing when there is none.
    virtual std::optional<Geometry> FindWindow(pid_t pid, const std::string& title) = 0;
    // Whether the window takes the pointer where FindWindow says it stands: the display server
    // has put it there, and its opening effect, if it has one, has ended.
    virtual bool Settled(pid_t pid, const std::string& title) = 0;
    // The title of the window that has the keyboard focus; empty for none.
    virtual std::string FocusedTitle() = 0;

    // The mouse pointer to a point of the screen; a button pressed or released there.
    virtual void MoveTo(int x, int y) = 0;
    virtual void Press(int button) = 0;
    virtual void Release(int button) = 0;
    // Keys pressed and released in turn, each an X keysym name, with modifiers joined by '+'
    // ("Return", "Down", "shift+F10", "ctrl+c").
    virtual void Keys(const std::string& keys) = 0;
    // Letters, digits and blanks typed one after the other.
    virtual void Type(const std::string& text) = 0;

    // The pixels of an area of the screen as raw RGB bytes, row by row; empty when unreadable.
    virtual std::string Capture(const Geometry& area) = 0;
    // The clipboard's text; empty when nobody holds it.
    virtual std::string ClipboardText() = 0;

    // The screen's size in the session's own pixels.
    virtual Geometry Screen() const = 0;
};

// A window grabbed by the pointer: whether it followed, its frame once it first did, and where
// the pointer stood then.
struct Grab {
    bool followed = false;
    Geometry frame;
    int x = 0;
    int y = 0;
};

// The left button pressed at the point of the settled window that stands at `frame`, then the
// pointer creeping right a pixel at a time until the window follows it: the drag has begun,
// whenever the program took the press (a compositor moves a window only once its program has
// asked). The button stays down.
inline Grab GrabAndCreep(DesktopSession& session, pid_t pid, const std::string& title,
                         const Geometry& frame, int x, int y) {
    session.MoveTo(x, y);
    session.Press(kLeftButton);
    Grab grab{false, frame, x, y};
    grab.followed = WaitFor([&] {
        session.MoveTo(++grab.x, y);
        const auto now = session.FindWindow(pid, title);
        grab.frame = now.value_or(frame);
        return now && now->x != frame.x;
    });
    return grab;
}

// Starts a session of that kind and size; fails the test (nullptr) when it cannot.
std::unique_ptr<DesktopSession> StartX11Session(const SessionSize& size);
std::unique_ptr<DesktopSession> StartWaylandSession(const SessionSize& size);
std::unique_ptr<DesktopSession> StartSession(Platform platform, const SessionSize& size);

const char* PlatformName(Platform platform);

}  // namespace varnel::test
