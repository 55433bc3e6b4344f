#include "ui/detail/input_hold.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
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

bool IsEscapePress(const QEvent* event) {
    return event->type() == QEvent::KeyPress &&
           static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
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

// An input event on its way to its window, or to the focus object of its time; a close request
// when it holds no event.
struct HeldInput {
    QPointer<QWindow> window;
    std::unique_ptr<QEvent> event;
    WindowHandle closeRequest;
    bool toFocus = false;
};

class InputHold final : public QObject {
  public:
    InputHold() { QCoreApplication::instance()->installEventFilter(this); }

    void Begin(HeldWait& wait) {
        if (!Holding()) {
            pressLive_.reset();
        }
        waits_.push_back(&wait);
    }

    void End(HeldWait& wait) {
        std::erase(waits_, &wait);
        ScheduleDelivery();
    }

    bool HoldClose(WindowHandle window) {
        if (waits_.empty()) {
            return false;
        }
        queue_.push_back(HeldInput{nullptr, nullptr, window, false});
        AbandonWaits();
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
        if (!waits_.empty() && IsEscapePress(event)) {
            AbandonWaits();
            return true;
        }
        if (IsMouse(event->type()) && TakesLive(window, static_cast<const QMouseEvent*>(event))) {
            return false;
        }
        Hold(window, *event);
        return true;
    }

  private:
    bool Holding() const { return !waits_.empty() || !queue_.empty(); }

    bool Replaying(const QEvent* event) const {
        return std::find(replaying_.begin(), replaying_.end(), event) != replaying_.end();
    }

    // A press goes live while a wait runs when it lands on a host window's skin background or
    // caption buttons; the moves and releases that follow it take the same way until no button
    // is down.
    bool TakesLive(QWindow* window, const QMouseEvent* mouse) {
        if (mouse->type() == QEvent::MouseButtonPress && mouse->buttons() == mouse->button()) {
            const HostWindow* host = HostOfWindow(window);
            pressLive_ = !waits_.empty() && host != nullptr &&
                         host->isFrameArea(mouse->position().toPoint());
        }
        const bool live = pressLive_.value_or(false);
        if (mouse->buttons() == Qt::NoButton) {
            pressLive_.reset();
        }
        return live;
    }

    void Hold(QWindow* window, const QEvent& event) {
        if (event.type() == QEvent::MouseMove && !queue_.empty()) {
            // A move only says where the mouse is now: the last of a row of moves is enough.
            HeldInput& last = queue_.back();
            if (last.event && last.window == window && last.event->type() == QEvent::MouseMove &&
                static_cast<const QMouseEvent&>(*last.event).buttons() ==
                    static_cast<const QMouseEvent&>(event).buttons()) {
                last.event.reset(event.clone());
                return;
            }
        }
        queue_.push_back(HeldInput{window, std::unique_ptr<QEvent>(event.clone()), {}, false});
        ScheduleDelivery();
    }

    // An input method gives its text to the focus object straight, past the window. Text that
    // arrives while held input goes on is Qt passing that input along (a QQuickWidget to its
    // scene), unless a wait has begun since.
    bool HoldText(QObject* receiver, const QEvent& event) {
        const bool passedAlong = !replaying_.empty() && waits_.empty();
        if (passedAlong || receiver != QGuiApplication::focusObject()) {
            return false;
        }
        queue_.push_back(HeldInput{nullptr, std::unique_ptr<QEvent>(event.clone()), {}, true});
        ScheduleDelivery();
        return true;
    }

    void AbandonWaits() {
        const std::vector<HeldWait*> running = waits_;
        for (HeldWait* wait : running) {
            wait->Abandon();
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
        // The rest is on its way before this one runs: it may open a loop of its own (a menu, a
        // box, the player) that the input after it was meant for.
        ScheduleDelivery();
        Deliver(next);
    }

    void Deliver(HeldInput& held) {
        if (!held.event) {
            RequestWindowClose(held.closeRequest);
            return;
        }
        QObject* receiver =
            held.toFocus ? QGuiApplication::focusObject() : static_cast<QObject*>(held.window);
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
    // The way of the mouse buttons down: live or held; none while no button is down.
    std::optional<bool> pressLive_;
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

bool HoldCloseRequest(WindowHandle window) {
    InputHold* hold = TheHold().get();
    return hold != nullptr && hold->HoldClose(window);
}

}  // namespace varnel::ui::detail
