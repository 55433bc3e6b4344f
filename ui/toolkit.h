#pragma once

// The program's widget toolkit: skinned host windows, labels, buttons, edit boxes, list views,
// popup menus, the modal message box and the message loop. All texts that cross this interface
// are GBK byte strings; the toolkit converts them to and from Unicode itself. Everything runs on
// the one GUI thread. Geometry is in pixels from the window's top-left corner; colours are ARGB.
//
// Windows and controls are owned by the toolkit. The handles below are plain values that name
// them; a handle of 0 names nothing, and a handle whose window or control is gone is harmless:
// every operation on it does nothing and answers the empty value.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "text/byte_buffer.h"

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

inline constexpr int kCaptionIcon = 1;
inline constexpr int kCaptionTitle = 2;
inline constexpr int kCaptionClose = 4;
inline constexpr int kCaptionMaximise = 8;
inline constexpr int kCaptionMinimise = 16;

inline constexpr int kClickEvent = 10244;   // a button released over the control it was pressed on
inline constexpr int kReturnEvent = 10245;  // Enter pressed in an edit box
// The Menu key or Shift+F10 pressed in a list view. The key first selects the current row as a
// right press on it would (GetListMenuPoint says where a menu for it opens).
inline constexpr int kListMenuKeyEvent = 10246;
inline constexpr int kListCopyKeyEvent = 10247;  // Ctrl+C (the desktop's copy key) in a list view
// A double click of the left button on a row of a list view, or Enter on its current row, which
// Enter first selects as the Menu key does.
inline constexpr int kListOpenEvent = 10248;

inline constexpr int kGridRows = 1;
inline constexpr int kGridColumns = 2;

// How a window appears and goes. Closing effects take 200 ms; an opening effect ends with the
// window opaque at its own position. A number outside these fades.
enum class WindowEffect : int {
    None = 0,  // at once
    Fade = 1,
    Rise = 2,  // fade while rising 10 px into place; closing, drift 10 px upwards
    Drop = 7,  // fade while dropping 10 px into place; closing, sink 10 px
};

// Whether a new host window is shown at once or waits to be shown.
enum class Show : bool { Later = false, Now = true };

// --- the toolkit itself ---------------------------------------------------------------------

// Creates the application object, chooses the default font. Call once, before any window.
void InitToolkit();
// Destroys every window left and the application object.
void ShutdownToolkit();

// --- host windows ----------------------------------------------------------------------------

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

// --- the message loop ------------------------------------------------------------------------

// Dispatches the messages of every window until a quit request is taken.
void RunMessageLoop();
// Posts a quit request; when it is taken it ends the innermost message loop running then.
// The message box and the popup menu do not end on it: a quit taken while one of them is open
// waits until it has closed and then ends the loop that opened it. A quit taken while no loop
// runs ends the next RunMessageLoop at once.
void PostQuitMessage(int exitCode);

// --- labels, buttons, edit boxes -------------------------------------------------------------

enum class FontStyle : int { Regular = 0, Bold = 1 };

// A copy of a label's text in the effect colour, drawn behind it.
enum class LabelEffect : int {
    None = 0,
    Glow = 3,    // a soft halo around the text, more blurred
    Shadow = 4,  // a tighter glow, one pixel down and right
};

struct LabelOptions {
    std::string fontFamily = {};  // GBK; empty: "宋体"
    int fontSize = 0;             // pixels; 0: 12
    FontStyle style = FontStyle::Regular;
    // White on a dark background and black on a light one, keeping the colour's alpha.
    bool autoContrast = false;
    LabelEffect effect = LabelEffect::None;
    Argb effectColour = 0;
};

// A family that is not installed falls back to the toolkit's default family.
Label CreateLabel(WindowHandle parent, int x, int y, int width, int height, const std::string& text,
                  Argb colour, const LabelOptions& options = {});
void SetLabelText(Label label, const std::string& text);
std::string GetLabelText(Label label);

Button CreateButton(WindowHandle parent, int x, int y, int width, int height,
                    const std::string& caption);
EditBox CreateEditBox(WindowHandle parent, int x, int y, int width, int height, Argb textColour);
std::string GetEditText(EditBox edit);
void SetEditText(EditBox edit, const std::string& text);

// A disabled control takes no input and is drawn faded.
void SetControlDisabled(ControlHandle control, bool disabled);
bool IsControlDisabled(ControlHandle control);
void SetControlEventHandler(ControlHandle control, int eventCode, Handler handler);

// --- the list view (rows and columns count from 1) -------------------------------------------

ListView CreateListView(WindowHandle parent, int x, int y, int width, int height,
                        int gridLines = kGridRows | kGridColumns);
// A width of 0 hides the column.
void AddListColumn(ListView list, const std::string& caption, int width);
void ClearListRows(ListView list);
// Appends a row (or inserts it before row `position`) and returns its number.
int AddListRow(ListView list, const std::string& firstCell, std::optional<int> position = {});
void SetListCellText(ListView list, int row, int column, const std::string& text);
// Empty text for a row or column out of range.
std::string GetListCellText(ListView list, int row, int column);
int GetListRowCount(ListView list);
// Ctrl and Shift clicks and Ctrl+A select several rows. The selected row is the one last pressed
// when it is selected, else the first selected row shown; 0 when no row is selected.
int GetSelectedListRow(ListView list);
// Every selected row, in the order the list shows them; empty when none is selected.
std::vector<int> GetSelectedListRows(ListView list);
void SelectListRow(ListView list, int row);
// Runs when the right button is released over the row it was pressed on. The press selects that
// row alone, or, on a row already selected, keeps the selection and makes it the selected row.
void SetListRightClickHandler(ListView list, Handler handler);

// A point in a window, in pixels from its top-left corner.
struct WindowPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(WindowPoint, WindowPoint) = default;
};
// Where a menu for the list's current row opens, in the pixels of the list's window: at the
// row's lower left, inside the list; the list's top left when there is no current row. The list
// has the focus frame on its current row while it has the keyboard focus.
WindowPoint GetListMenuPoint(ListView list);

// A click on a column's caption sorts the rows by that column, a second click reverses the
// order; the caption shows the order. Sorting moves rows and changes no cell: row numbers name
// the rows as they are shown now, and the selection stays with its rows. Clearing the rows ends
// the order, and the rows added next keep the order they are added in.
//
// A column sorts by its text as a person reads it (Unicode collation, numbers in the text by
// their value, case ignored), or by the key set for it: a number for each cell, none for a cell
// that does not read as one. Cells without a key, and empty cells of a text column, sort after
// the others in either order: in the order they were added, or by their text as a text column's
// cells sort (empty ones last); equal cells keep the order in which they were added.
using ListSortKey = std::function<std::optional<double>(const std::string& cell)>;
enum class KeylessCells { AsAdded, ByText };
void SetListColumnSortKey(ListView list, int column, ListSortKey key,
                          KeylessCells keyless = KeylessCells::AsAdded);

// How the list's empty text looks.
enum class EmptyListLook : int {
    Quiet = 0,
    Busy = 1,  // a small spinner turns above the text, on the event loop
};
// What the list says while it has no rows: painted in the middle of its empty area in a quiet
// grey, lines split at "\n". It is no row: it goes as soon as a row is added and is back when
// the rows are cleared. Empty text: nothing is painted.
void SetListEmptyText(ListView list, const std::string& text,
                      EmptyListLook look = EmptyListLook::Quiet);
std::string GetListEmptyText(ListView list);

// --- popup menus -----------------------------------------------------------------------------

// The menu is made on its first item.
void AddMenuItem(PopupMenu& menu, const std::string& caption, Handler handler);
// Items count from 1 in the order added. A disabled item is drawn faded and cannot be chosen;
// an item out of range is ignored.
void SetMenuItemDisabled(PopupMenu menu, int item, bool disabled);
bool IsMenuItemDisabled(PopupMenu menu, int item);
// Modal, at the mouse cursor when no position is given; a click runs the item's handler.
void ShowPopupMenu(PopupMenu menu, WindowHandle owner, std::optional<int> x = {},
                   std::optional<int> y = {});

// --- the message box -------------------------------------------------------------------------

// What the box answers: the clicked button's value, or kBoxAnswerCancel when it was closed
// without a button.
inline constexpr std::int32_t kBoxAnswerOk = 0;
inline constexpr std::int32_t kBoxAnswerCancel = 1;

// The box's buttons, button 1 first; button 1 stands rightmost.
enum class ButtonSet : int {
    Ok = 0,        // "确定" answering kBoxAnswerOk
    OkCancel = 1,  // "取消" answering kBoxAnswerCancel, then "确定" answering kBoxAnswerOk
};

enum class BoxIcon : int { None = 0, Question = 32 };

struct MessageBoxOptions {
    WindowHandle owner;
    std::string text;
    ButtonSet buttonSet = ButtonSet::Ok;
    BoxIcon icon = BoxIcon::None;
    std::vector<std::string> captions;  // replace the set's captions by position, button 1 first
    int focusedButton = 0;              // 1-based, 0 for the default
    bool centreOnOwner = true;
    WindowEffect openEffect = WindowEffect::Drop;
    WindowEffect closeEffect = WindowEffect::Fade;
    std::optional<std::string> title;  // default "提示："
    bool beep = true;
};
// Modal: until it closes, no mouse or keyboard input reaches the other windows. Returns the
// clicked button's value, kBoxAnswerCancel when closed otherwise (Esc, its close button).
std::int32_t ShowToolkitMessageBox(const MessageBoxOptions& options);

// --- the desktop -----------------------------------------------------------------------------

// The skin picture that both windows read anew when they are built, relative to the working
// directory.
inline constexpr const char* kSkinPicturePath = "res/0.png";
// The whole file as bytes; empty when it cannot be read.
ByteBuffer ReadWholeFile(const std::string& path);

// Replaces the clipboard's contents by the text as plain text; false when it could not.
bool SetClipboardPlainText(const std::string& text);

// Hands the URIs to the desktop's application for their scheme, the one xdg-open would start:
// each URI goes as one argument of its command, and no shell runs in between. False when no
// application is registered for the scheme or it could not be started.
bool OpenWithSchemeHandler(const std::string& scheme, const std::vector<std::string>& uris);

// A short note beside the mouse pointer over the window, which goes by itself after two seconds
// (or with the window) and takes no focus: what a command given in the window did ("已复制 3
// 个下载地址"). A new note replaces the one shown; an empty text takes it away.
void ShowPointerNote(WindowHandle window, const std::string& text);
// The note shown now; empty when none is shown.
std::string GetPointerNoteText();

// Shows the busy cursor over the program's windows for its lifetime: the pointer with a busy
// sign, the windows taking input all the same.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace varnel::ui
