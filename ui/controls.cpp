// Labels, buttons, edit boxes, the disabled state, control events and the list view.

#include <QLineEdit>
#include <QPushButton>

#include "ui/detail/fonts.h"
#include "ui/detail/gbk_text.h"
#include "ui/detail/host_window.h"
#include "ui/detail/label_widget.h"
#include "ui/detail/list_view.h"
#include "ui/detail/registry.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"

namespace varnel::ui {
namespace {

using detail::FromGbk;
using detail::ToGbk;

// Handed to QString directly, which reads a char literal as UTF-8; FromGbk is for the callers'
// texts.
constexpr const char* kDefaultLabelFamily = "宋体";

// The top byte is the alpha and is kept: 0x80FF0000 is half-transparent red, while 0x00FF0000 is
// fully transparent and draws nothing.
QColor FromArgb(Argb argb) {
    return QColor::fromRgba(argb);
}

// Style sheets take the alpha here as 0 to 255, like the other parts: 0xFF336699 becomes "rgba(51,
// 102, 153, 255)".
QString CssColour(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Null when the handle has no widget or its widget is of another type, such as a button's handle
// given to GetEditText. The functions below then do nothing or return an empty or zero value, so
// callers get no error.
template <typename Widget>
Widget* ControlAs(ControlHandle control) {
    return qobject_cast<Widget*>(ControlWidget(control));
}

// Places a new control on its window and names it by a handle.
std::uint32_t Adopt(QWidget* control, int x, int y, int width, int height) {
    control->setGeometry(x, y, width, height);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    control->show();
    return detail::RegisterControl(control);
}

// The order of the rules matters: where several states hold at once, the later rule wins. A
// pressed button is usually hovered too, so "pressed" must follow "hover", and "disabled" comes
// last to override the border and background of the others.
const char* kButtonStyle = R"(
QPushButton {
    color: white;
    border: 1px solid rgba(8, 40, 70, 170);
    border-radius: 4px;
    padding: 0 6px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5fb4ec, stop:0.5 #2f8fd8, stop:1 #1f6fb3);
}
QPushButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7cc6f4, stop:0.5 #44a2e6, stop:1 #2a80c6);
}
QPushButton:pressed {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1c639f, stop:1 #2f8fd8);
}
QPushButton:focus { border: 1px solid rgba(255, 255, 255, 200); }
QPushButton:disabled {
    color: rgba(255, 255, 255, 110);
    border: 1px solid rgba(8, 40, 70, 80);
    background: rgba(120, 150, 175, 110);
}
)";

// Only the normal text colour is the caller's; the disabled state replaces it with a fixed grey.
// The text is a pattern for arg(), so a "%" followed by a digit added to it would be taken as a
// placeholder.
QString EditStyle(const QColor& text) {
    return QStringLiteral(
               "QLineEdit { color: %1; background: rgba(255, 255, 255, 235);"
               " border: 1px solid rgba(8, 40, 70, 150); border-radius: 3px; padding: 0 4px;"
               " selection-background-color: #2f8fd8; selection-color: white; }"
               "QLineEdit:focus { border: 1px solid #4fb0ee; }"
               "QLineEdit:disabled { color: rgba(60, 70, 80, 120);"
               " background: rgba(230, 235, 240, 140); }")
        .arg(CssColour(text));
}

detail::ListViewWidget* ListOf(ListView list) {
    return ControlAs<detail::ListViewWidget>(list);
}

}  // namespace

// --- labels, buttons, edit boxes -------------------------------------------------------------

Label CreateLabel(WindowHandle parent, int x, int y, int width, int height, const std::string& text,
                  Argb colour, const LabelOptions& options) {
    QWidget* window = WindowWidget(parent);
    // A widget made without a parent would open as a window of its own, so an unknown parent gives
    // a default handle and creates nothing. The other Create functions do the same.
    if (window == nullptr) {
        return {};
    }
    const QString family =
        options.fontFamily.empty() ? QString(kDefaultLabelFamily) : FromGbk(options.fontFamily);
    const detail::LabelLook look{
        FromArgb(colour), detail::ToolkitFont(family, options.fontSize, options.style),
        options.autoContrast, options.effect, FromArgb(options.effectColour)};
    auto* label = new detail::LabelWidget(FromGbk(text), look, window);
    return Label{{Adopt(label, x, y, width, height)}};
}

void SetLabelText(Label label, const std::string& text) {
    if (auto* widget = ControlAs<detail::LabelWidget>(label)) {
        widget->setText(FromGbk(text));
    }
}

// An empty result means either an empty label or a handle that is no label; the two cannot be told
// apart.
std::string GetLabelText(Label label) {
    auto* widget = ControlAs<detail::LabelWidget>(label);
    return widget != nullptr ? ToGbk(widget->text()) : std::string();
}

Button CreateButton(WindowHandle parent, int x, int y, int width, int height,
                    const std::string& caption) {
    QWidget* window = WindowWidget(parent);
    if (window == nullptr) {
        return {};
    }
    auto* button = new QPushButton(FromGbk(caption), window);
    // The style sheet set next names no font, so this one stays in force.
    button->setFont(detail::ToolkitFont({}));
    button->setStyleSheet(kButtonStyle);
    button->setCursor(Qt::PointingHandCursor);
    const std::uint32_t id = Adopt(button, x, y, width, height);
    // The connection has to follow Adopt, which yields the id. The lambda copies the id, as the
    // local is gone by the time of a click, and the button as context ends the connection when it
    // is destroyed.
    QObject::connect(button, &QPushButton::clicked, button,
                     [id] { detail::FireControlEvent(id, kClickEvent); });
    return Button{{id}};
}

EditBox CreateEditBox(WindowHandle parent, int x, int y, int width, int height, Argb textColour) {
    QWidget* window = WindowWidget(parent);
    if (window == nullptr) {
        return {};
    }
    auto* edit = new QLineEdit(window);
    edit->setFont(detail::ToolkitFont({}));
    edit->setStyleSheet(EditStyle(FromArgb(textColour)));
    const std::uint32_t id = Adopt(edit, x, y, width, height);
    // Qt emits this for Return and for Enter on the keypad.
    QObject::connect(edit, &QLineEdit::returnPressed, edit,
                     [id] { detail::FireControlEvent(id, kReturnEvent); });
    return EditBox{{id}};
}

std::string GetEditText(EditBox edit) {
    auto* widget = ControlAs<QLineEdit>(edit);
    return widget != nullptr ? ToGbk(widget->text()) : std::string();
}

void SetEditText(EditBox edit, const std::string& text) {
    if (auto* widget = ControlAs<QLineEdit>(edit)) {
        // Replacing the text this way also clears the selection and the undo history and puts the
        // cursor at the end.
        widget->setText(FromGbk(text));
    }
}

void SetControlDisabled(ControlHandle control, bool disabled) {
    if (QWidget* widget = ControlWidget(control)) {
        widget->setEnabled(!disabled);
    }
}

// Asks for the effective state: a control in a disabled window counts as disabled even if
// SetControlDisabled was not called on it. An unknown handle counts as not disabled.
bool IsControlDisabled(ControlHandle control) {
    QWidget* widget = ControlWidget(control);
    return widget != nullptr && !widget->isEnabled();
}

// The handler runs only for a code that the control fires: kClickEvent for a button, kReturnEvent
// for an edit box, and the list codes connected in CreateListView.
void SetControlEventHandler(ControlHandle control, int eventCode, Handler handler) {
    detail::SetControlHandler(control.id, eventCode, std::move(handler));
}

// --- the list view ---------------------------------------------------------------------------

ListView CreateListView(WindowHandle parent, int x, int y, int width, int height, int gridLines) {
    QWidget* window = WindowWidget(parent);
    if (window == nullptr) {
        return {};
    }
    auto* view = new detail::ListViewWidget(gridLines, window);
    const std::uint32_t id = Adopt(view, x, y, width, height);
    // Each signal of the widget is turned into an event code under the list's id. This first code
    // is from the detail namespace, and SetListRightClickHandler fills it in for callers.
    QObject::connect(view, &detail::ListViewWidget::rightClicked, view,
                     [id] { detail::FireControlEvent(id, detail::kListRightClickEvent); });
    QObject::connect(view, &detail::ListViewWidget::menuKeyPressed, view,
                     [id] { detail::FireControlEvent(id, kListMenuKeyEvent); });
    QObject::connect(view, &detail::ListViewWidget::copyKeyPressed, view,
                     [id] { detail::FireControlEvent(id, kListCopyKeyEvent); });
    QObject::connect(view, &detail::ListViewWidget::openRequested, view,
                     [id] { detail::FireControlEvent(id, kListOpenEvent); });
    return ListView{{id}};
}

void AddListColumn(ListView list, const std::string& caption, int width) {
    if (detail::ListViewWidget* view = ListOf(list)) {
        view->addColumn(FromGbk(caption), width);
    }
}

void ClearListRows(ListView list) {
    if (detail::ListViewWidget* view = ListOf(list)) {
        view->clearRows();
    }
}

// Cell texts go to the widget as the bytes given, and GetListCellText returns them without
// conversion, while column captions and the empty text pass through FromGbk. A result of 0 is what
// a handle that is no list gives.
int AddListRow(ListView list, const std::string& firstCell, std::optional<int> position) {
    detail::ListViewWidget* view = ListOf(list);
    return view != nullptr ? view->addRow(firstCell, position) : 0;
}

void SetListCellText(ListView list, int row, int column, const std::string& text) {
    if (detail::ListViewWidget* view = ListOf(list)) {
        view->setCellText(row, column, text);
    }
}

std::string GetListCellText(ListView list, int row, int column) {
    detail::ListViewWidget* view = ListOf(list);
    return view != nullptr ? view->cellText(row, column) : std::string();
}

int GetListRowCount(ListView list) {
    detail::ListViewWidget* view = ListOf(list);
    return view != nullptr ? view->rowCount() : 0;
}

int GetSelectedListRow(ListView list) {
    detail::ListViewWidget* view = ListOf(list);
    return view != nullptr ? view->selectedRow() : 0;
}

std::vector<int> GetSelectedListRows(ListView list) {
    detail::ListViewWidget* view = ListOf(list);
    return view != nullptr ? view->selectedRows() : std::vector<int>();
}

void SelectListRow(ListView list, int row) {
    if (detail::ListViewWidget* view = ListOf(list)) {
        view->selectRow(row);
    }
}

void SetListRightClickHandler(ListView list, Handler handler) {
    // Checks the type first, so that a handle of another kind of control does not get a handler
    // for a list event; the handler is then dropped.
    if (ListOf(list) != nullptr) {
        detail::SetControlHandler(list.id, detail::kListRightClickEvent, std::move(handler));
    }
}

WindowPoint GetListMenuPoint(ListView list) {
    detail::ListViewWidget* view = ListOf(list);
    if (view == nullptr) {
        return {};
    }
    // Copied into plain numbers, so that callers need no Qt type.
    const QPoint point = view->menuPoint();
    return {point.x(), point.y()};
}

void SetListColumnSortKey(ListView list, int column, ListSortKey key, KeylessCells keyless) {
    if (detail::ListViewWidget* view = ListOf(list)) {
        view->setSortKey(column, std::move(key), keyless);
    }
}

void SetListEmptyText(ListView list, const std::string& text, EmptyListLook look) {
    if (detail::ListViewWidget* view = ListOf(list)) {
        // The widget takes a yes or no, so any look other than Busy is shown as not busy.
        view->setEmptyText(FromGbk(text), look == EmptyListLook::Busy);
    }
}

std::string GetListEmptyText(ListView list) {
    detail::ListViewWidget* view = ListOf(list);
    return view != nullptr ? ToGbk(view->emptyText()) : std::string();
}

}  // namespace varnel::ui
