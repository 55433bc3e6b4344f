#include "ui/live_wait.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "ui/detail/input_hold.h"
#include "ui/detail/message_loop.h"
#include "ui/detail/toolkit_state.h"
#include "ui/qt_bridge.h"

namespace varnel::ui {
namespace {

using Clock = std::chrono::steady_clock;

// For this long from its start a wait sleeps in poll(2) alone, without the event loop: a load
// that ends within it leaves the windows as they were, rather than paint a state it has already
// left (a repaint of the list costs several times such a load), and the windows lose less than
// a frame.
constexpr std::chrono::milliseconds kQuietStart{8};

int PollTimeout(std::chrono::milliseconds longest) {
    return static_cast<int>(
        std::clamp<std::chrono::milliseconds::rep>(longest.count(), 0, INT_MAX));
}

}  // namespace

struct LiveWait::State final : detail::HeldWait {
    explicit State(const std::vector<ControlHandle>& controls) {
        for (const ControlHandle control : controls) {
            if (QWidget* widget = ControlWidget(control)) {
                held.emplace_back(widget);
            }
        }
        timer.setSingleShot(true);
        // A coarse timer may fire late by a twentieth of its time: seconds, for a stall limit.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { WakeUp(); });
    }

    void Abandon() override {
        abandoned = true;
        WakeUp();
    }

    void Stop() override {
        Abandon();
        if (stopped) {
            stopped();
        }
    }

    QWidget* HeldControlOf(const QWidget& widget) const override {
        for (const QPointer<QWidget>& control : held) {
            if (control != nullptr && (control == &widget || control->isAncestorOf(&widget))) {
                return control;
            }
        }
        return nullptr;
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

    // The event loop hears of the watched sockets through notifiers, made only once it runs: a
    // load that ends in the quiet start makes none.
    void ArmNotifiers() {
        for (auto& [socket, watched] : sockets) {
            Keep(watched.readNotifier, watched.read, socket, QSocketNotifier::Read);
            Keep(watched.writeNotifier, watched.write, socket, QSocketNotifier::Write);
        }
    }

    // Sleeps in poll(2) on the watched sockets, the event loop standing still.
    void PollSockets(std::chrono::milliseconds longest) {
        std::vector<pollfd> fds;
        for (const auto& [socket, watched] : sockets) {
            const short events =
                static_cast<short>((watched.read ? POLLIN : 0) | (watched.write ? POLLOUT : 0));
            fds.push_back({static_cast<int>(socket), events, 0});
        }
        if (poll(fds.data(), fds.size(), PollTimeout(longest)) <= 0) {
            return;
        }
        for (const pollfd& fd : fds) {
            if (fd.revents != 0) {
                ready.push_back({fd.fd, (fd.revents & (POLLIN | POLLERR | POLLHUP)) != 0,
                                 (fd.revents & POLLOUT) != 0});
            }
        }
    }

    // Runs the event loop until a watched socket is ready, `longest` has passed or the wait is
    // abandoned.
    void RunLoop(std::chrono::milliseconds longest) {
        ArmNotifiers();
        QEventLoop running;
        loop = &running;
        timer.start(PollTimeout(longest));
        running.exec();
        timer.stop();
        loop = nullptr;
    }

    struct Watched {
        bool read = false;
        bool write = false;
        std::unique_ptr<QSocketNotifier> readNotifier;
        std::unique_ptr<QSocketNotifier> writeNotifier;
    };

    // A quit request taken during the wait waits for its end.
    detail::ModalLoopScope modal;
    std::vector<QPointer<QWidget>> held;
    std::function<void()> stopped;
    const Clock::time_point quietUntil = Clock::now() + kQuietStart;
    std::map<std::intptr_t, Watched> sockets;
    std::vector<SocketReadiness> ready;
    QTimer timer;
    QEventLoop* loop = nullptr;
    bool abandoned = false;
};

LiveWait::LiveWait(const std::vector<ControlHandle>& heldControls)
    : state_(std::make_unique<State>(heldControls)) {
    detail::BeginHolding(*state_);
}

LiveWait::~LiveWait() {
    detail::EndHolding(*state_);
}

bool LiveWait::Possible() {
    return detail::ToolkitRoot() != nullptr;
}

void LiveWait::WatchSocket(std::intptr_t socket, bool forReading, bool forWriting) {
    State::Watched& watched = state_->sockets[socket];
    watched.read = forReading;
    watched.write = forWriting;
    if (watched.readNotifier || watched.writeNotifier) {
        state_->ArmNotifiers();
    }
}

void LiveWait::ForgetSocket(std::intptr_t socket) {
    state_->sockets.erase(socket);
}

std::vector<SocketReadiness> LiveWait::Sleep(std::chrono::milliseconds longest) {
    State& state = *state_;
    if (state.abandoned) {
        return {};
    }
    const Clock::time_point start = Clock::now();
    if (start < state.quietUntil) {
        const auto quiet = std::chrono::ceil<std::chrono::milliseconds>(state.quietUntil - start);
        state.PollSockets(std::min(longest, quiet));
        if (!state.ready.empty() || longest <= quiet) {
            return std::exchange(state.ready, {});
        }
        longest = std::chrono::ceil<std::chrono::milliseconds>(start + longest - Clock::now());
    }
    if (longest.count() <= 0) {
        QCoreApplication::processEvents();
    } else {
        state.RunLoop(longest);
    }
    return std::exchange(state.ready, {});
}

void LiveWait::TakeTurn() {
    if (!state_->abandoned) {
        QCoreApplication::processEvents();
    }
}

bool LiveWait::Abandoned() const {
    return state_->abandoned;
}

void LiveWait::Abandon() {
    detail::AbandonHeldWait(*state_);
}

void LiveWait::OnStop(std::function<void()> stopped) {
    state_->stopped = std::move(stopped);
}

}  // namespace varnel::ui
