#include "ui/controls.h"

#include <QLineEdit>
#include <QPushButton>

#include "ui/detail/fonts.h"
#include "ui/detail/gbk_text.h"
#include "ui/detail/label_widget.h"
#include "ui/detail/registry.h"
#include "ui/qt_bridge.h"

namespace varnel::ui {
namespace {

using detail::FromGbk;
using detail::ToGbk;

constexpr const char* kDefaultLabelFamily = "宋体";

QColor FromArgb(Argb argb) {
    return QColor::fromRgba(argb);
}

QString CssColour(const QColor& colour) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

template <typename Widget>
Widget* ControlAs(ControlHandle control) {
    return qobject_cast<Widget*>(ControlWidget(control));
}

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

}  // namespace

Label CreateLabel(WindowHandle parent, int x, int y, int width, int height, const std::string& text,
                  Argb colour, const LabelOptions& options) {
    QWidget* window = WindowWidget(parent);
    if (window == nullptr) {
        return {};
    }
    const QString family =
        options.fontFamily.empty() ? QString(kDefaultLabelFamily) : FromGbk(options.fontFamily);
    const detail::LabelLook look{
        FromArgb(colour), detail::ToolkitFont(family, options.fontSize, options.style),
        options.autoContrast, options.effect, FromArgb(options.effectColour)};
    auto* label = new detail::LabelWidget(FromGbk(text), look, window);
    return Label{{detail::AdoptControl(label, x, y, width, height)}};
}

void SetLabelText(Label label, const std::string& text) {
    if (auto* widget = ControlAs<detail::LabelWidget>(label)) {
        widget->setText(FromGbk(text));
    }
}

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
    button->setFont(detail::ToolkitFont({}));
    button->setStyleSheet(kButtonStyle);
    button->setCursor(Qt::PointingHandCursor);
    const std::uint32_t id = detail::AdoptControl(button, x, y, width, height);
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
    const std::uint32_t id = detail::AdoptControl(edit, x, y, width, height);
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
        widget->setText(FromGbk(text));
    }
}

void SetControlDisabled(ControlHandle control, bool disabled) {
    if (QWidget* widget = ControlWidget(control)) {
        widget->setEnabled(!disabled);
    }
}

bool IsControlDisabled(ControlHandle control) {
    QWidget* widget = ControlWidget(control);
    return widget != nullptr && !widget->isEnabled();
}

void SetControlEventHandler(ControlHandle control, int eventCode, Handler handler) {
    detail::SetControlHandler(control.id, eventCode, std::move(handler));
}

}  // namespace varnel::ui
