#include "ui/detail/input_hold.h"

#include <QtGui/private/qeventpoint_p.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "ui/detail/host_window.h"
#include "ui/detail/registry.h"

namespace varnel::ui::detail {
namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
            return true;
        default:
            return false;
    }
}

bool IsMouse(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

bool IsTouch(QEvent::Type type) {
    return type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd ||
           type == QEvent::TouchCancel;
}

bool IsEscapePress(const QEvent& event) {
    return event.type() == QEvent::KeyPress &&
           static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape;
}

// Keys and the keyboard's menu requests go to the focus widget; the rest to where it points.
bool GoesToTheFocus(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease ||
           (event.type() == QEvent::ContextMenu &&
            static_cast<const QContextMenuEvent&>(event).reason() == QContextMenuEvent::Keyboard);
}

HostWindow* HostOfWindow(const QWindow* window) {
    for (const std::uint32_t id : WindowIds()) {
        HostWindow* host = FindHostWindow(WindowHandle{id});
        if (host != nullptr && host->windowHandle() == window) {
            return host;
        }
    }
    return nullptr;
}

// The widget of the window that the event is for, as Qt routes it: the focus widget, or the
// widget under the point.
QWidget* TargetOf(QWindow* window, const QEvent& event) {
    if (GoesToTheFocus(event)) {
        return qobject_cast<QWidget*>(window->focusObject());
    }
    HostWindow* host = HostOfWindow(window);
    if (host == nullptr) {
        return nullptr;
    }
    QPointF at;
    if (event.type() == QEvent::ContextMenu) {
        at = static_cast<const QContextMenuEvent&>(event).pos();
    } else if (event.isSinglePointEvent()) {
        at = static_cast<const QSinglePointEvent&>(event).position();
    } else if (event.isPointerEvent() &&
               static_cast<const QPointerEvent&>(event).pointCount() > 0) {
        at = static_cast<const QPointerEvent&>(event).points().front().position();
    } else {
        return nullptr;
    }
    return host->childAt(at.toPoint());
}

// A copy of the event to deliver later. A pointer event shares its points with the device's
// points of the moment, which the next pointer event made overwrites (where it was on the screen
// and in its window): the copy gets points of its own, or a release held for a button would go
// on where a later event was, and miss the button.
std::unique_ptr<QEvent> KeptCopy(const QEvent& event) {
    std::unique_ptr<QEvent> copy(event.clone());
    if (copy->isPointerEvent()) {
        auto& pointer = static_cast<QPointerEvent&>(*copy);
        for (qsizetype i = 0; i < pointer.pointCount(); ++i) {
            QMutableEventPoint::detach(pointer.point(i));
        }
    }
    return copy;
}

// An input event on its way to its window, or to the widget it was meant for; a close request
// when it holds no event.
struct HeldInput {
    QPointer<QWindow> window;
    std::unique_ptr<QEvent> event;
    QPointer<QObject> target;
    WindowHandle closeRequest;
};

// The way of a press, touch or tablet stroke and of everything that follows it until it ends.
struct Stroke {
    enum class Way { Live, Held, Dropped };
    std::optional<Way> way;
    QPointer<QWidget> control;
};

class InputHold final : public QObject {
  public:
    InputHold() { QCoreApplication::instance()->installEventFilter(this); }

    void Begin(HeldWait& wait) {
        if (!Holding()) {
            mouse_ = {};
            touch_ = {};
        }
        waits_.push_back(&wait);
    }

    void End(HeldWait& wait) {
        std::erase(waits_, &wait);
        ScheduleDelivery();
    }

    void Abandon(HeldWait& wait) {
        wait.Abandon();
        DropHeldInput();
    }

    bool HoldClose(WindowHandle window) {
        if (waits_.empty()) {
            return false;
        }
        AbandonWaits();
        queue_.push_back(HeldInput{nullptr, nullptr, nullptr, window});
        return true;
    }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!Holding() || Replaying(event)) {
            return false;
        }
        if (event->type() == QEvent::InputMethod) {
            return HoldText(receiver, *event);
        }
        if (!receiver->isWindowType() || !event->spontaneous() || !IsUserInput(event->type())) {
            return false;
        }
        auto* window = static_cast<QWindow*>(receiver);
        if (!waits_.empty() && IsEscapePress(*event) &&
            QApplication::activePopupWidget() == nullptr) {
            StopWaits();
            return true;
        }
        const Stroke::Way way = WayOf(window, *event);
        if (way == Stroke::Way::Held) {
            Hold(window, *event);
        }
        return way != Stroke::Way::Live;
    }

  private:
    bool Holding() const { return !waits_.empty() || !queue_.empty(); }

    bool Replaying(const QEvent* event) const {
        return std::find(replaying_.begin(), replaying_.end(), event) != replaying_.end();
    }

    // The control whose input waits that the widget is or lies in: one of a running wait's, or
    // one whose input is still on its way.
    QWidget* HoldingControl(const QWidget* widget) const {
        if (widget == nullptr) {
            return nullptr;
        }
        for (const HeldWait* wait : waits_) {
            if (QWidget* control = wait->HeldControlOf(*widget)) {
                return control;
            }
        }
        for (const QPointer<QWidget>& control : heldControls_) {
            if (control != nullptr && (control == widget || control->isAncestorOf(widget))) {
                return control;
            }
        }
        return nullptr;
    }

    // Whether the event goes on now, waits, or is dropped. A press with no other button down
    // (a touch's begin) decides for itself and for the rest of its stroke, until no button is
    // down (the touch has ended).
    Stroke::Way WayOf(QWindow* window, const QEvent& event) {
        const QEvent::Type type = event.type();
        Stroke* stroke = IsMouse(type) ? &mouse_ : IsTouch(type) ? &touch_ : nullptr;
        if (stroke == nullptr) {
            return WayTo(TargetOf(window, event));
        }
        bool starts = type == QEvent::TouchBegin;
        bool ends = type == QEvent::TouchEnd || type == QEvent::TouchCancel;
        if (IsMouse(type)) {
            const auto& mouse = static_cast<const QMouseEvent&>(event);
            starts = (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
                     mouse.buttons() == mouse.button();
            ends = mouse.buttons() == Qt::NoButton;
        }
        if (starts) {
            stroke->control = HoldingControl(TargetOf(window, event));
            stroke->way = stroke->control != nullptr ? Stroke::Way::Held : Stroke::Way::Live;
            NoteHeldControl(stroke->control);
        }
        const Stroke::Way way = stroke->way.value_or(Stroke::Way::Live);
        if (ends) {
            *stroke = {};
        }
        return way;
    }

    Stroke::Way WayTo(QWidget* target) {
        QWidget* control = HoldingControl(target);
        NoteHeldControl(control);
        return control != nullptr ? Stroke::Way::Held : Stroke::Way::Live;
    }

    void NoteHeldControl(QWidget* control) {
        if (control != nullptr &&
            std::find(heldControls_.begin(), heldControls_.end(), control) == heldControls_.end()) {
            heldControls_.emplace_back(control);
        }
    }

    void Hold(QWindow* window, const QEvent& event) {
        if (event.type() == QEvent::MouseMove && !queue_.empty()) {
            // A move only says where the mouse is now: the last of a row of moves is enough.
            HeldInput& last = queue_.back();
            if (last.event && last.window == window && last.event->type() == QEvent::MouseMove &&
                static_cast<const QMouseEvent&>(*last.event).buttons() ==
                    static_cast<const QMouseEvent&>(event).buttons()) {
                last.event = KeptCopy(event);
                return;
            }
        }
        queue_.push_back(HeldInput{window, KeptCopy(event), TargetOf(window, event), {}});
        ScheduleDelivery();
    }

    // An input method gives its text to the focus object straight, past the window. Text that
    // arrives while held input goes on is Qt passing that input along (a QQuickWidget to its
    // scene), unless a wait has begun since.
    bool HoldText(QObject* receiver, const QEvent& event) {
        const bool passedAlong = !replaying_.empty() && waits_.empty();
        if (passedAlong || receiver != QGuiApplication::focusObject() ||
            WayTo(qobject_cast<QWidget*>(receiver)) != Stroke::Way::Held) {
            return false;
        }
        queue_.push_back(HeldInput{nullptr, KeptCopy(event), receiver, {}});
        ScheduleDelivery();
        return true;
    }

    void AbandonWaits() {
        const std::vector<HeldWait*> running = waits_;
        for (HeldWait* wait : running) {
            wait->Abandon();
        }
        DropHeldInput();
    }

    void StopWaits() {
        const std::vector<HeldWait*> running = waits_;
        for (HeldWait* wait : running) {
            wait->Stop();
        }
        DropHeldInput();
    }

    // What was held for the waits' controls, and the rest of the strokes it began; the close
    // requests stay.
    void DropHeldInput() {
        std::erase_if(queue_, [](const HeldInput& held) { return held.event != nullptr; });
        heldControls_.clear();
        for (Stroke* stroke : {&mouse_, &touch_}) {
            if (stroke->way == Stroke::Way::Held) {
                stroke->way = Stroke::Way::Dropped;
            }
        }
    }

    void ScheduleDelivery() {
        if (deliveryPosted_ || !waits_.empty() || queue_.empty()) {
            return;
        }
        deliveryPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { DeliverNext(); }, Qt::QueuedConnection);
    }

    void DeliverNext() {
        deliveryPosted_ = false;
        if (!waits_.empty() || queue_.empty()) {
            return;
        }
        HeldInput next = std::move(queue_.front());
        queue_.pop_front();
        if (queue_.empty()) {
            heldControls_.clear();
        }
        // The rest is on its way before this one runs: it may open a loop of its own (a menu, a
        // box, the player) that the input after it was meant for.
        ScheduleDelivery();
        Deliver(next);
    }

    // Where held input goes: a pointer event to its window, which routes it; keys and text to
    // the widget they were meant for, through its window while that still has the focus there
    // (or a popup or a modal box has opened since, which Qt gives them to).
    static QObject* ReceiverOf(const HeldInput& held) {
        if (held.window == nullptr || !GoesToTheFocus(*held.event)) {
            return held.window != nullptr ? static_cast<QObject*>(held.window) : held.target.data();
        }
        if (held.target == nullptr) {
            return nullptr;
        }
        const bool routedThere = held.window->focusObject() == held.target ||
                                 QApplication::activePopupWidget() != nullptr ||
                                 QApplication::activeModalWidget() != nullptr;
        return routedThere ? static_cast<QObject*>(held.window) : held.target.data();
    }

    void Deliver(HeldInput& held) {
        if (!held.event) {
            RequestWindowClose(held.closeRequest);
            return;
        }
        QObject* receiver = ReceiverOf(held);
        if (receiver == nullptr) {
            return;
        }
        // Straight to notify(): sendEvent() would make the event a synthetic one, and Qt gives
        // the focus on a click, for one, only for the user's own.
        replaying_.push_back(held.event.get());
        QCoreApplication::instance()->notify(receiver, held.event.get());
        replaying_.pop_back();
    }

    std::vector<HeldWait*> waits_;
    std::deque<HeldInput> queue_;
    std::vector<const QEvent*> replaying_;
    // The controls whose input is held or still on its way.
    std::vector<QPointer<QWidget>> heldControls_;
    Stroke mouse_;
    Stroke touch_;
    bool deliveryPosted_ = false;
};

std::unique_ptr<InputHold>& TheHold() {
    static std::unique_ptr<InputHold> hold;
    return hold;
}

}  // namespace

void InstallInputHold() {
    TheHold() = std::make_unique<InputHold>();
}

void RemoveInputHold() {
    TheHold().reset();
}

void BeginHolding(HeldWait& wait) {
    if (InputHold* hold = TheHold().get()) {
        hold->Begin(wait);
    }
}

void EndHolding(HeldWait& wait) {
    if (InputHold* hold = TheHold().get()) {
        hold->End(wait);
    }
}

void AbandonHeldWait(HeldWait& wait) {
    if (InputHold* hold = TheHold().get()) {
        hold->Abandon(wait);
    } else {
        wait.Abandon();
    }
}

bool HoldCloseRequest(WindowHandle window) {
    InputHold* hold = TheHold().get();
    return hold != nullptr && hold->HoldClose(window);
}

}  // namespace varnel::ui::detail
