// The toolkit's modal message box: skinned like its owner, centred over it, sized to its text.
// It runs its own loop and blocks input to every other window of the program until it is gone.

#include "ui/message_box.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

#include "ui/detail/effects.h"
#include "ui/detail/fonts.h"
#include "ui/detail/gbk_text.h"
#include "ui/detail/host_window.h"
#include "ui/detail/message_loop.h"
#include "ui/detail/registry.h"
#include "ui/detail/skin_painter.h"
#include "ui/detail/toolkit_state.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::ui {
namespace {

constexpr int kMinWidth = 320;
constexpr int kMinHeight = 150;
constexpr int kMaxTextWidth = 520;
constexpr int kPanelMargin = 8;
constexpr int kPanelTop = detail::kCaptionHeight + 6;
constexpr int kPadding = 14;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
// The buttons stand 10 pixels above the box's lower edge, so the 20 extra pixels leave another 10
// between them and the panel. AddButtons places them by that 10, so the two must change together.
constexpr int kButtonBand = kButtonHeight + 20;  // below the panel

struct ButtonSpec {
    QString caption;
    std::int32_t answer;
};

// Button 1 first; it stands rightmost.
std::vector<ButtonSpec> ButtonsOf(const MessageBoxOptions& options) {
    std::vector<ButtonSpec> buttons;
    if (options.buttonSet == ButtonSet::OkCancel) {
        buttons = {{QStringLiteral("取消"), kBoxAnswerCancel},
                   {QStringLiteral("确定"), kBoxAnswerOk}};
    } else {
        buttons = {{QStringLiteral("确定"), kBoxAnswerOk}};
    }
    // Captions replace the defaults by position and leave the answers alone. A short list keeps
    // the remaining defaults, and captions beyond the last button are ignored.
    for (std::size_t i = 0; i < buttons.size() && i < options.captions.size(); ++i) {
        buttons[i].caption = detail::FromGbk(options.captions[i]);
    }
    return buttons;
}

QPixmap QuestionIcon() {
    QPixmap icon(kIconSize, kIconSize);
    // A new pixmap has undefined contents, so it is cleared before the circle is drawn; the
    // corners stay transparent over the panel.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(QPointF(11, 9), kIconSize);
    fill.setColorAt(0.0, QColor(0x7c, 0xc6, 0xf4));
    fill.setColorAt(1.0, QColor(0x1f, 0x6f, 0xb3));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(0x14, 0x4f, 0x85), 1.2));
    // The circle is inset by one pixel so that the 1.2 pixel outline is not cut off at the
    // pixmap's edge.
    painter.drawEllipse(QRectF(1, 1, kIconSize - 2, kIconSize - 2));
    QFont font = detail::ToolkitFont({}, 22, FontStyle::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, kIconSize, kIconSize), Qt::AlignCenter, QStringLiteral("?"));
    return icon;
}

// The box's window: the host window's skin and caption, with a light panel for the text. Enter
// and Space answer the focused button (its own keys, as an auto-default push button).
class MessageBoxWindow : public detail::HostWindow {
  public:
    using HostWindow::HostWindow;

    // Computed from the current size of the box, so it gives the final panel only after AddText
    // has called keepSize. Painting and layout both use it, which keeps the text on the painted
    // panel.
    QRect panelRect() const {
        return QRect(kPanelMargin, kPanelTop, width() - 2 * kPanelMargin,
                     height() - kPanelTop - kButtonBand);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        // The skin is painted first because the panel lies over it and is slightly translucent
        // (alpha 238 of 255).
        HostWindow::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath panel;
        // The half-pixel inset puts the one pixel outline on pixel centres, where antialiasing
        // keeps it sharp.
        panel.addRoundedRect(QRectF(panelRect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(panel, QColor(248, 251, 254, 238));
        painter.setPen(QColor(20, 60, 100, 110));
        painter.drawPath(panel);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Esc only asks for the close and sets no answer, so a box nobody has answered returns
        // kBoxAnswerCancel, the initial value in BoxRun.
        if (event->key() == Qt::Key_Escape) {
            requestClose();
            return;
        }
        HostWindow::keyPressEvent(event);
    }
};

const char* kBoxButtonStyle = R"(
QPushButton {
    color: white;
    border: 1px solid rgba(8, 40, 70, 170);
    border-radius: 4px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5fb4ec, stop:0.5 #2f8fd8, stop:1 #1f6fb3);
}
QPushButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7cc6f4, stop:0.5 #44a2e6, stop:1 #2a80c6);
}
QPushButton:pressed { background: #1c639f; }
QPushButton:focus { border: 2px solid rgba(255, 255, 255, 220); }
)";

// Measures the text wrapped at kMaxTextWidth; the height of 10000 is only room to wrap into. The
// font and text must be the ones the label shows, or its lines would break differently from those
// measured here.
QSize TextSize(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, kMaxTextWidth, 10000),
                                              Qt::TextWordWrap | Qt::AlignLeft, text);
    return bounds.size();
}

// Adds up what AddText lays out around the text. A text 520 wide gives 32 + 12 + 520 = 564, plus
// 44 for margins and padding: 608. Two buttons need 2 * 76 + 8 + 28 = 188, so a short text falls
// back to kMinWidth. The icon's room is counted even when no icon is shown, which leaves the label
// 44 pixels wider than the text needs.
QSize BoxSize(const QSize& text, int buttonCount) {
    const int contentWidth = kIconSize + kIconGap + text.width();
    const int buttonsWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
    const int width = std::max(
        {kMinWidth, 2 * (kPanelMargin + kPadding) + contentWidth, 2 * kPadding + buttonsWidth});
    const int content = std::max(kIconSize, text.height());
    const int height = std::max(kMinHeight, kPanelTop + 2 * kPadding + content + kButtonBand);
    return QSize(width, height);
}

// Centres the box on its owner if asked and there is one, otherwise on the available area of the
// screen, then moves it so that it does not hang over the screen's edges. Without a screen the
// available area is empty and the clamping is skipped.
QPoint BoxPosition(const MessageBoxOptions& options, const QSize& size) {
    const QWidget* owner = WindowWidget(options.owner);
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    const QRect over =
        options.centreOnOwner && owner != nullptr ? owner->frameGeometry() : available;
    QRect box(QPoint(), size);
    box.moveCenter(over.center());
    if (!available.isEmpty()) {
        // QRect::right() is the last pixel inside, hence the + 1: on an area from 0 to 1919 a box
        // 320 wide can start at 1600 at most. The inner max keeps the upper bound from falling
        // below the lower one, which std::clamp does not allow; a box wider than the area starts
        // at its left edge.
        box.moveLeft(std::clamp(box.left(), available.left(),
                                std::max(available.left(), available.right() - size.width() + 1)));
        box.moveTop(std::clamp(box.top(), available.top(),
                               std::max(available.top(), available.bottom() - size.height() + 1)));
    }
    return box.topLeft();
}

// What one showing of the box shares with its buttons and handler, which may outlive the call.
struct BoxRun {
    QEventLoop loop;
    std::int32_t answer = kBoxAnswerCancel;
    // Set by the first button click or by the close message; from then on clicks leave `answer` as
    // it is.
    bool answered = false;
    // Tells ShowToolkitMessageBox that the box ended before the loop was started.
    bool gone = false;
};

MessageBoxWindow* NewBox(const MessageBoxOptions& options, detail::HostWindow* owner,
                         QWidget* root) {
    // The box becomes a Qt child of its owner, or of the toolkit root when there is no host window
    // to own it, so it is destroyed along with that parent. WatchTheEnd covers that case too.
    const std::uint32_t id = detail::NewHandleId();
    auto* box = new MessageBoxWindow(id, owner != nullptr ? owner : root);
    detail::RegisterWindow(id, box);
    // ActiveToolkitMessageBox recognises a message box by this name, so the two strings must stay
    // equal.
    box->setObjectName(QStringLiteral("varnelMessageBox"));
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(options.title ? detail::FromGbk(*options.title) : QStringLiteral("提示："));
    box->applySkin(owner != nullptr ? detail::DialogSkin(owner->skinLayout()) : detail::Skin{},
                   kCaptionTitle | kCaptionClose);
    box->setCloseEffect(options.closeEffect);
    return box;
}

// Sizes the box to its text and places the icon and the text on its panel.
void AddText(MessageBoxWindow* box, const MessageBoxOptions& options, int buttonCount) {
    QString text = detail::FromGbk(options.text);
    // Line ends are unified before measuring, so that the measured text and the label's text are
    // the same.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QFont font = detail::ToolkitFont({}, 13);
    // The size must be settled before panelRect() is read here and before AddButtons reads the
    // box's width and height.
    box->keepSize(BoxSize(TextSize(font, text), buttonCount));
    const QRect panel = box->panelRect();

    int left = panel.left() + kPadding;
    if (options.icon == BoxIcon::Question) {
        auto* icon = new QLabel(box);
        icon->setObjectName(QStringLiteral("varnelMessageBoxIcon"));
        icon->setPixmap(QuestionIcon());
        icon->setGeometry(left, panel.center().y() - kIconSize / 2, kIconSize, kIconSize);
        left += kIconSize + kIconGap;
    }
    auto* label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("varnelMessageBoxText"));
    label->setFont(font);
    label->setWordWrap(true);
    // Plain text keeps Qt from taking markup in the message for formatting: a "<b>" is shown as
    // typed.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #17324d; background: transparent;"));
    label->setGeometry(left, panel.top() + kPadding, panel.right() - kPadding - left + 1,
                       panel.height() - 2 * kPadding);
}

// Button 1 rightmost, the others to its left; a click answers and closes the box.
std::vector<QPushButton*> AddButtons(MessageBoxWindow* box, const std::vector<ButtonSpec>& specs,
                                     const std::shared_ptr<BoxRun>& run) {
    std::vector<QPushButton*> buttons;
    // Each button is placed leftwards from this edge. In a box 320 wide button 1 spans 230 to 306,
    // and button 2 ends at 222, 84 pixels further left.
    int right = box->width() - kPadding;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto* button = new QPushButton(specs[i].caption, box);
        button->setObjectName(QStringLiteral("varnelMessageBoxButton%1").arg(i + 1));
        button->setFont(detail::ToolkitFont({}));
        button->setStyleSheet(kBoxButtonStyle);
        button->setAutoDefault(true);
        button->setGeometry(right - kButtonWidth, box->height() - 10 - kButtonHeight, kButtonWidth,
                            kButtonHeight);
        right -= kButtonWidth + kButtonGap;
        // The lambda holds its own share of `run`, so the state stays valid however long the
        // button lives. `answered` is set before the close is requested, so a second click cannot
        // replace the first answer.
        QObject::connect(button, &QPushButton::clicked, box, [box, run, value = specs[i].answer] {
            if (!run->answered) {
                run->answered = true;
                run->answer = value;
                box->requestClose();
            }
        });
        buttons.push_back(button);
    }
    return buttons;
}

// Ends the loop when the box goes, whether the window's destroy message or Qt's destroyed signal
// reports it. Both may arrive: `finish` only sets a flag and quits the loop, so running twice does
// no harm.
void WatchTheEnd(MessageBoxWindow* box, const std::shared_ptr<BoxRun>& run) {
    const auto finish = [run] {
        run->gone = true;
        run->loop.quit();
    };
    box->setMessageHandler(
        [run, finish](WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) {
            if (message == kMessageClose) {
                run->answered = true;  // a click during the closing effect changes nothing
            } else if (message == kMessageDestroy) {
                finish();
            }
            return kMessageGoOn;
        });
    QObject::connect(box, &QObject::destroyed, box, finish);
}

// A press on a window the box blocks may give that window the focus and raise it over the box:
// a Wayland compositor does so, and the box would be hidden behind a window that takes no input.
// The box that was opened last comes back to the front with the focus, as a dialog over its
// owner stays; where the window manager keeps the box on top, the focus never leaves it.
void KeepInFront(MessageBoxWindow* box) {
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, box, [box](QWindow* focused) {
        // A null window means that no window of the program has the focus, so the box does not
        // take it back from another program. The check for the newest box keeps stacked boxes from
        // raising themselves over each other in turn.
        if (focused == nullptr || focused == box->windowHandle() ||
            ActiveToolkitMessageBox() != box) {
            return;
        }
        // Queued so that the box is raised after the current focus change has been handled, not in
        // the middle of it. With the box as context, the call is dropped if the box is destroyed
        // first.
        QMetaObject::invokeMethod(
            box,
            [box] {
                box->raise();
                box->activateWindow();
            },
            Qt::QueuedConnection);
    });
}

void Open(MessageBoxWindow* box, const MessageBoxOptions& options,
          const std::vector<QPushButton*>& buttons) {
    box->move(BoxPosition(options, box->size()));
    detail::PlayOpenEffect(box, options.openEffect, 200);
    box->raise();
    box->activateWindow();
    // focusedButton counts from 1; 0 means the first button, and a number too high means the last:
    // 5 with two buttons gives index 1. ButtonsOf returns at least one button, so the subtraction
    // below cannot wrap.
    const std::size_t focused = options.focusedButton >= 1 ? options.focusedButton - 1 : 0;
    buttons[std::min(focused, buttons.size() - 1)]->setFocus(Qt::OtherFocusReason);
    if (options.beep) {
        QApplication::beep();
    }
}

}  // namespace

// Builds the box, shows it and blocks in a nested event loop until it is gone. The order matters:
// the button count sizes the box, the size places the buttons, and the end is watched before the
// box opens. Without a running toolkit nothing is shown and the answer is kBoxAnswerCancel.
std::int32_t ShowToolkitMessageBox(const MessageBoxOptions& options) {
    QWidget* root = detail::ToolkitRoot();
    if (root == nullptr) {
        return kBoxAnswerCancel;
    }
    const auto run = std::make_shared<BoxRun>();
    MessageBoxWindow* box = NewBox(options, detail::FindHostWindow(options.owner), root);
    const std::vector<ButtonSpec> specs = ButtonsOf(options);
    AddText(box, options, static_cast<int>(specs.size()));
    const std::vector<QPushButton*> buttons = AddButtons(box, specs, run);
    WatchTheEnd(box, run);
    KeepInFront(box);
    Open(box, options, buttons);
    // Quitting a loop that is not yet running has no effect, so exec() would never return if the
    // box had already gone while opening.
    if (!run->gone) {
        const detail::ModalLoopScope modal;
        run->loop.exec();
    }
    // Read from the shared state, since the box itself may already be destroyed here.
    return run->answer;
}

// Null when no message box is registered. With nested boxes it gives the innermost, which is the
// one KeepInFront lets come forward.
QWidget* ActiveToolkitMessageBox() {
    QWidget* newest = nullptr;
    // Oldest first: the last box found is the one opened last.
    for (const std::uint32_t id : detail::WindowIds()) {
        QWidget* window = WindowWidget(WindowHandle{id});
        if (window != nullptr && window->objectName() == QStringLiteral("varnelMessageBox")) {
            newest = window;
        }
    }
    return newest;
}

}  // namespace varnel::ui
