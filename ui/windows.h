#pragma once

// The toolkit's host windows: borderless top-level windows with a skin and a caption of their
// own.

#include <optional>
#include <string>

#include "text/byte_buffer.h"
#include "ui/handles.h"

namespace varnel::ui {

inline constexpr int kCaptionIcon = 1;
inline constexpr int kCaptionTitle = 2;
inline constexpr int kCaptionClose = 4;
inline constexpr int kCaptionMaximise = 8;
inline constexpr int kCaptionMinimise = 16;

// Whether a new host window is shown at once or waits to be shown.
enum class Show : bool { Later = false, Now = true };

// A borderless top-level window. Without x and y it is centred in the desktop's work area. It
// keeps its size: neither the window manager nor the user can resize it (unless its caption has
// a maximise button).
WindowHandle CreateHostWindow(WindowHandle owner, const std::string& title, std::optional<int> x,
                              std::optional<int> y, int width, int height, Show show);
// The PNG is painted as the window's background and the window can be dragged by it; the flags
// choose the caption's title text and buttons. Empty or unreadable bytes: a plain background.
void ApplyWindowSkin(WindowHandle window, const ByteBuffer& png, int captionFlags);
void ShowWindowAnimated(WindowHandle window, WindowEffect effect, int ms = 200);
// Played when a close request goes on, before the window hides; none until set.
void SetCloseAnimation(WindowHandle window, WindowEffect effect);
void SetWindowMessageHandler(WindowHandle window, MessageHandler handler);
// Sends a close request, as the caption's close button, Alt+F4 and the window manager's close
// do; the handler decides. Without a handler the close goes on. A request that arrives while an
// earlier one is still being decided, or while the window is closing, is dropped.
void RequestWindowClose(WindowHandle window);
void SetWindowTitle(WindowHandle window, const std::string& title);
std::string GetWindowTitle(WindowHandle window);
// An area of the screen, in the windows' pixels (at a scale factor of 2 a pixel is two of the
// screen's).
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};
// The desktop's work area: the primary screen less the panels and docks that the window system
// keeps out of it; empty when there is no screen.
ScreenArea GetWorkArea();

// Raises the window above the others and gives it the focus.
void BringWindowToFront(WindowHandle window);
bool IsWindowAlive(WindowHandle window);

}  // namespace varnel::ui
