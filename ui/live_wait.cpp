#include "ui/live_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

#include "ui/detail/input_hold.h"
#include "ui/detail/message_loop.h"
#include "ui/detail/toolkit_state.h"

namespace varnel::ui {

struct LiveWait::State final : detail::HeldWait {
    State() {
        timer.setSingleShot(true);
        // A coarse timer may fire late by a twentieth of its time: seconds, for a stall limit.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { WakeUp(); });
    }

    void Abandon() override {
        abandoned = true;
        WakeUp();
    }

    void WakeUp() {
        if (loop != nullptr) {
            loop->exit();
        }
    }

    void Note(std::intptr_t socket, QSocketNotifier::Type type) {
        auto found = std::find_if(ready.begin(), ready.end(), [socket](const SocketReadiness& r) {
            return r.socket == socket;
        });
        if (found == ready.end()) {
            found = ready.insert(ready.end(), SocketReadiness{socket});
        }
        (type == QSocketNotifier::Write ? found->writable : found->readable) = true;
        WakeUp();
    }

    // Makes or drops the notifier of one direction, as it is wanted.
    void Keep(std::unique_ptr<QSocketNotifier>& notifier, bool wanted, std::intptr_t socket,
              QSocketNotifier::Type type) {
        if (!wanted) {
            notifier.reset();
        } else if (!notifier) {
            notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(socket), type);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                             [this, socket, type] { Note(socket, type); });
        }
    }

    struct Notifiers {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    // A quit request taken during the wait waits for its end.
    detail::ModalLoopScope modal;
    std::map<std::intptr_t, Notifiers> sockets;
    std::vector<SocketReadiness> ready;
    QTimer timer;
    QEventLoop* loop = nullptr;
    bool abandoned = false;
};

LiveWait::LiveWait() : state_(std::make_unique<State>()) {
    detail::BeginHolding(*state_);
}

LiveWait::~LiveWait() {
    detail::EndHolding(*state_);
}

bool LiveWait::Possible() {
    return detail::ToolkitRoot() != nullptr;
}

void LiveWait::WatchSocket(std::intptr_t socket, bool forReading, bool forWriting) {
    State::Notifiers& notifiers = state_->sockets[socket];
    state_->Keep(notifiers.read, forReading, socket, QSocketNotifier::Read);
    state_->Keep(notifiers.write, forWriting, socket, QSocketNotifier::Write);
}

void LiveWait::ForgetSocket(std::intptr_t socket) {
    state_->sockets.erase(socket);
}

std::vector<SocketReadiness> LiveWait::Sleep(std::chrono::milliseconds longest) {
    State& state = *state_;
    if (!state.abandoned && state.ready.empty()) {
        if (longest.count() <= 0) {
            QCoreApplication::processEvents();
        } else {
            QEventLoop loop;
            state.loop = &loop;
            state.timer.start(static_cast<int>(
                std::min<std::chrono::milliseconds::rep>(longest.count(), INT_MAX)));
            loop.exec();
            state.timer.stop();
            state.loop = nullptr;
        }
    }
    return std::exchange(state.ready, {});
}

bool LiveWait::Abandoned() const {
    return state_->abandoned;
}

}  // namespace varnel::ui
