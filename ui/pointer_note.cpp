// The note beside the mouse pointer: one small frameless label that shows a short text for a
// moment without taking the focus, and goes by itself.

#include "ui/pointer_note.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "ui/detail/fonts.h"
#include "ui/detail/gbk_text.h"
#include "ui/detail/toolkit_state.h"
#include "ui/qt_bridge.h"

namespace varnel::ui {
namespace {

constexpr int kNoteShownMs = 2000;
const QPoint kBesidePointer(14, 18);

const char* kNoteStyle = R"(
QLabel {
    background: #fffbe6;
    color: #17324d;
    border: 1px solid #b89c3c;
    border-radius: 3px;
    padding: 3px 7px;
}
)";

class PointerNote : public QLabel {
  public:
    explicit PointerNote(QWidget* window)
        : QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
        setObjectName(QStringLiteral("varnelPointerNote"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFont(detail::ToolkitFont({}));
        setStyleSheet(kNoteStyle);
        hideTimer_.setSingleShot(true);
        hideTimer_.setInterval(kNoteShownMs);
        connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    }

    void showNote(const QString& text) {
        if (text.isEmpty()) {
            hideTimer_.stop();
            hide();
            return;
        }
        setText(text);
        // The title names the note's window for the window system and its assistive tools.
        setWindowTitle(text);
        adjustSize();
        move(PlaceBesidePointer(size()));
        show();
        raise();
        hideTimer_.start();
    }

  private:
    // Beside the pointer, moved inside the screen where the pointer is.
    static QPoint PlaceBesidePointer(const QSize& size) {
        const QPoint pointer = QCursor::pos();
        QPoint place = pointer + kBesidePointer;
        if (const QScreen* screen = QGuiApplication::screenAt(pointer)) {
            const QRect area = screen->availableGeometry();
            place.setX(std::clamp(place.x(), area.left(), area.right() - size.width()));
            place.setY(std::clamp(place.y(), area.top(), area.bottom() - size.height()));
        }
        return place;
    }

    QTimer hideTimer_;
};

QPointer<PointerNote>& TheNote() {
    static QPointer<PointerNote> note;
    return note;
}

// The one note, over the window it belongs to: the window system shows it there (on Wayland a
// note without its window is a window of its own). It goes with that window.
PointerNote* NoteOver(QWidget* window) {
    QPointer<PointerNote>& note = TheNote();
    if (window == nullptr) {
        window = detail::ToolkitRoot();
    }
    if (note == nullptr && window != nullptr) {
        note = new PointerNote(window);
    } else if (note != nullptr && window != nullptr && note->parentWidget() != window) {
        note->hide();
        note->setParent(window, note->windowFlags());
    }
    return note;
}

}  // namespace

void ShowPointerNote(WindowHandle window, const std::string& text) {
    if (PointerNote* note = NoteOver(WindowWidget(window))) {
        note->showNote(detail::FromGbk(text));
    }
}

std::string GetPointerNoteText() {
    const PointerNote* note = TheNote();
    return note != nullptr && note->isVisible() ? detail::ToGbk(note->text()) : std::string();
}

}  // namespace varnel::ui
