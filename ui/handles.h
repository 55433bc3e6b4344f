#pragma once

// The handles of the program's widget toolkit and the types its areas share. The toolkit's
// windows, labels, buttons, edit boxes, list views, popup menus, its modal message box and its
// message loop each have a header of their own beside this one. All texts that cross the
// toolkit's interface are GBK byte strings; the toolkit converts them to and from Unicode itself.
// Everything runs on the one GUI thread. Geometry is in pixels from the window's top-left
// corner; colours are ARGB.
//
// Windows and controls are owned by the toolkit. The handles below are plain values that name
// them; a handle of 0 names nothing, and a handle whose window or control is gone is harmless:
// every operation on it does nothing and answers the empty value.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace varnel::ui {

using Argb = std::uint32_t;

struct WindowHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(WindowHandle, WindowHandle) = default;
};

struct ControlHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(ControlHandle, ControlHandle) = default;
};
struct Label : ControlHandle {};
struct Button : ControlHandle {};
struct EditBox : ControlHandle {};
struct ListView : ControlHandle {};
struct PopupMenu : ControlHandle {};

// Event handlers take no arguments.
using Handler = std::function<void()>;
// Gets every message of its window first: -1 lets the toolkit go on, any other value is the
// message's result (0 drops a close request).
using MessageHandler = std::function<std::int32_t(WindowHandle window, std::uint32_t message,
                                                  std::uintptr_t wParam, std::intptr_t lParam)>;

inline constexpr std::uint32_t kMessageDestroy = 2;  // the window is being destroyed
inline constexpr std::uint32_t kMessageClose = 16;   // a request to close the window
inline constexpr std::int32_t kMessageGoOn = -1;

// How a window appears and goes. Closing effects take 200 ms; an opening effect ends with the
// window opaque at its own position. A number outside these fades.
enum class WindowEffect : int {
    None = 0,  // at once
    Fade = 1,
    Rise = 2,  // fade while rising 10 px into place; closing, drift 10 px upwards
    Drop = 7,  // fade while dropping 10 px into place; closing, sink 10 px
};

enum class FontStyle : int { Regular = 0, Bold = 1 };

// A copy of a label's text in the effect colour, drawn behind it.
enum class LabelEffect : int {
    None = 0,
    Glow = 3,    // a soft halo around the text, more blurred
    Shadow = 4,  // a tighter glow, one pixel down and right
};

// A list view column's sort key: a number for each cell, none for a cell that does not read as
// one (ui/list_view.h says how a column sorts).
using ListSortKey = std::function<std::optional<double>(const std::string& cell)>;
enum class KeylessCells { AsAdded, ByText };

}  // namespace varnel::ui
