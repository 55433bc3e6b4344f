// Commands given while a page loads, as the user sees them, on a shown search window whose
// "搜索" and Enter start the search, against loopback sites of the tests:
//   - Esc with five commands held behind a load (five Enters come with it, before the load has
//     returned), from the Esc to the window idle: the search returned, no load running and
//     nothing left to load; beside Esc with no command held, in the same run;
//   - a search clicked while a page loads, from the click to the new search's request on the
//     wire: while the old load waits for a site that never answers, and over clicks spread
//     across the whole load of the 130,218-hit page (the body coming, its decoding, the
//     matching, the list's filling, and after), the longest; beside the same click on an idle
//     window, in the same run. The clicks come from the window system's queue, from a thread of
//     their own, as a user's do.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <qpa/qwindowsysteminterface.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/search/hit_pages.h"
#include "bench/toolkit_main.h"
#include "search/search_state.h"
#include "tests/support/hostile_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/search_window.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"

namespace varnel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void Once(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// What the site's first search gets: the large page, or no answer until the program hangs up.
enum class FirstAnswer { LargePage, Never };

// A site on loopback whose first search gets `first` and every later one a page of 20 hits at
// once; it notes when each request arrived. Each connection is served on a thread of its own, so
// that a request arrives while an earlier answer is still being sent: its arrival is when it is
// on the wire.
class Site {
  public:
    explicit Site(FirstAnswer first)
        : first_(first == FirstAnswer::LargePage ? Response(LargePageHtml()) : std::string()),
          later_(Response(BenchPage(20))) {
        if (pipe(stop_) != 0) {
            throw std::runtime_error("no pipe");
        }
        listen(listener_.Fd(), 16);
        acceptor_ = std::thread([this] { Accept(); });
    }

    ~Site() {
        stopping_ = true;
        static_cast<void>(write(stop_[1], "x", 1));
        acceptor_.join();
        for (std::thread& connection : connections_) {
            connection.join();
        }
        close(stop_[0]);
        close(stop_[1]);
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(listener_.Port()); }
    // From now on the next request is a first one again.
    void Restart() {
        const std::lock_guard lock(mutex_);
        arrivals_.clear();
    }
    std::size_t Requests() const {
        const std::lock_guard lock(mutex_);
        return arrivals_.size();
    }
    Clock::time_point Arrival(std::size_t request) const {
        const std::lock_guard lock(mutex_);
        return arrivals_.at(request);
    }

  private:
    static std::string Response(const std::string& body) {
        return LoopbackServer::Response(200, "OK", "Content-Type: text/html\r\n", body);
    }

    // Whether the socket (or the stop pipe) has something to read within the time.
    bool Readable(int fd, int timeoutMs) const {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        return poll(fds, 2, timeoutMs) > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) &&
               !stopping_;
    }

    void Accept() {
        while (Readable(listener_.Fd(), -1)) {
            const int client = accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                connections_.emplace_back([this, client] { Serve(client); });
            }
        }
    }

    void Serve(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && Readable(client, 5000)) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        bool isFirst = false;
        {
            const std::lock_guard lock(mutex_);
            arrivals_.push_back(Clock::now());
            isFirst = arrivals_.size() == 1;
        }
        const std::string& answer = isFirst ? first_ : later_;
        if (answer.empty()) {
            // Never answered: held until the program hangs up.
            while (Readable(client, -1) && recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        } else {
            for (std::size_t sent = 0; sent < answer.size();) {
                const ssize_t wrote =
                    send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(wrote);
            }
        }
        close(client);
    }

    const std::string first_;
    const std::string later_;
    LoopbackSocket listener_;
    int stop_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> arrivals_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

// The search window shown and active, the focus in its keyword box, "搜索" and Enter bound to
// the search as the main window binds them.
struct SearchingWindow {
    explicit SearchingWindow(const std::string& siteAddress) {
        search.siteAddress = siteAddress;
        const auto start = [this] { StartSearch(search, controls); };
        ui::SetControlEventHandler(controls.searchButton, ui::kClickEvent, start);
        ui::SetControlEventHandler(controls.keywordEdit, ui::kReturnEvent, start);
        ui::SetEditText(controls.keywordEdit, "bench");
        ui::ShowWindowAnimated(controls.mainWindow, ui::WindowEffect::None);
        QWidget* host = ui::WindowWidget(controls.mainWindow);
        host->activateWindow();
        ui::ControlWidget(controls.keywordEdit)->setFocus();
        static_cast<void>(QTest::qWaitFor(
            [host] { return QGuiApplication::focusWindow() == host->windowHandle(); }));
        QTest::qWait(50);
        const QWidget* button = ui::ControlWidget(controls.searchButton);
        onSearchButton = button->mapTo(host, button->rect().center());
        globalOnSearchButton = host->mapToGlobal(onSearchButton);
    }

    QWindow* Window() const { return ui::WindowWidget(controls.mainWindow)->windowHandle(); }

    // A click on "搜索" put in the window system's queue, as the window system puts the user's:
    // safe from any thread.
    void PostClick() const {
        using Async = QWindowSystemInterface::AsynchronousDelivery;
        QWindowSystemInterface::handleMouseEvent<Async>(Window(), onSearchButton,
                                                        globalOnSearchButton, Qt::LeftButton,
                                                        Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Async>(Window(), onSearchButton,
                                                        globalOnSearchButton, Qt::NoButton,
                                                        Qt::LeftButton, QEvent::MouseButtonRelease);
    }

    void PostKey(int key, const QString& text = {}) const {
        using Async = QWindowSystemInterface::AsynchronousDelivery;
        QWindowSystemInterface::handleKeyEvent<Async>(Window(), QEvent::KeyPress, key, {}, text);
        QWindowSystemInterface::handleKeyEvent<Async>(Window(), QEvent::KeyRelease, key, {}, text);
    }

    // Runs the event loop until the site has `count` requests and no load runs; the input in
    // the queue meanwhile goes on as soon as it comes.
    void AwaitRequestsAndIdle(const Site& site, std::size_t count) const {
        QEventLoop loop;
        QTimer look;
        look.setInterval(1);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (site.Requests() >= count && search.runningLoad == nullptr) {
                loop.quit();
            }
        });
        look.start();
        QTimer::singleShot(30s, &loop, &QEventLoop::quit);
        loop.exec();
    }

    SearchControls controls = BuildSearchWindow();
    SearchState search;
    QPointF onSearchButton;
    QPointF globalOnSearchButton;
};

// Runs `step` from the event loop once the site has its first request.
void OnFirstRequest(const Site& site, std::function<void()> step) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, &site, step = std::move(step)] {
        if (site.Requests() >= 1) {
            poll->stop();
            poll->deleteLater();
            step();
        }
    });
    poll->start();
}

// Notes how many commands are held when Esc reaches the window.
class HeldAtEsc : public QObject {
  public:
    explicit HeldAtEsc(const SearchState& search) : search_(search) {
        qApp->installEventFilter(this);
    }
    std::size_t held = 0;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (receiver->isWindowType() && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            held = search_.heldCommands.size();
        }
        return false;
    }

  private:
    const SearchState& search_;
};

// Esc during a load, behind `enters` presses of Enter that come with it: from the Esc to the
// search's return; how many commands were held when it came.
struct EscRun {
    Clock::duration toIdle{};
    std::size_t held = 0;
};

EscRun EscDuringALoad(SearchingWindow& window, Site& site, int enters) {
    site.Restart();
    const HeldAtEsc watch(window.search);
    Clock::time_point pressed;
    OnFirstRequest(site, [&] {
        for (int i = 0; i < enters; ++i) {
            window.PostKey(Qt::Key_Return, QStringLiteral("\r"));
        }
        pressed = Clock::now();
        window.PostKey(Qt::Key_Escape);
    });
    StartSearch(window.search, window.controls);
    const Clock::time_point idle = Clock::now();
    QCoreApplication::processEvents();
    return EscRun{idle - pressed, watch.held};
}

void BM_EscToIdle_FiveCommandsHeld(benchmark::State& state) {
    Site site(FirstAnswer::Never);
    SearchingWindow window(site.Address());
    for (auto _ : state) {
        const EscRun none = EscDuringALoad(window, site, 0);
        const EscRun five = EscDuringALoad(window, site, 5);
        if (five.held != 5 || site.Requests() != 1 || window.search.runningLoad != nullptr ||
            !window.search.heldCommands.empty()) {
            state.SkipWithError("five commands were not held, or another load started");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(five.toIdle).count());
        state.counters["five_held_ms"] = Milliseconds(five.toIdle);
        state.counters["none_held_ms"] = Milliseconds(none.toIdle);
    }
}
BENCHMARK(BM_EscToIdle_FiveCommandsHeld)->Apply(Once);

// A click on "搜索" put in the queue `offset` after the site has the first request, while the
// search runs: from the click to the second request's arrival.
Clock::duration ReplacingClick(SearchingWindow& window, Site& site, Clock::duration offset) {
    site.Restart();
    std::atomic<bool> done{false};
    Clock::time_point clicked;
    std::thread clicker([&] {
        while (site.Requests() < 1 && !done) {
            std::this_thread::sleep_for(1ms);
        }
        if (done) {
            return;
        }
        std::this_thread::sleep_until(site.Arrival(0) + offset);
        clicked = Clock::now();
        window.PostClick();
    });
    StartSearch(window.search, window.controls);
    // A click after the load has ended starts the new search from the event loop.
    window.AwaitRequestsAndIdle(site, 2);
    done = true;
    clicker.join();
    return site.Requests() >= 2 ? site.Arrival(1) - clicked : Clock::duration::max();
}

// The same click on the idle window, after a search: to its request's arrival (a later one,
// which the site answers at once).
Clock::duration IdleClick(SearchingWindow& window, const Site& site) {
    const std::size_t before = site.Requests();
    const Clock::time_point clicked = Clock::now();
    window.PostClick();
    window.AwaitRequestsAndIdle(site, before + 1);
    return site.Requests() > before ? site.Arrival(before) - clicked : Clock::duration::max();
}

// Arg 0: the old load waits for a site that never answers; arg 1: the old load is that of the
// 130,218-hit page, the click put in at offsets across it.
void BM_ReplacedSearchClickToRequestOnTheWire(benchmark::State& state) {
    const bool largePage = state.range(0) == 1;
    Site site(largePage ? FirstAnswer::LargePage : FirstAnswer::Never);
    SearchingWindow window(site.Address());
    const std::vector<Clock::duration> offsets = [largePage] {
        std::vector<Clock::duration> all;
        for (int ms = largePage ? 0 : 20; ms <= (largePage ? 1500 : 20); ms += 50) {
            all.push_back(std::chrono::milliseconds(ms));
        }
        return all;
    }();
    for (auto _ : state) {
        std::vector<Clock::duration> clicks;
        for (const Clock::duration offset : offsets) {
            clicks.push_back(ReplacingClick(window, site, offset));
        }
        const Clock::duration idle = IdleClick(window, site);
        const Clock::duration longest = *std::max_element(clicks.begin(), clicks.end());
        if (longest == Clock::duration::max() || idle == Clock::duration::max()) {
            state.SkipWithError("a click's search never asked the site");
            return;
        }
        std::sort(clicks.begin(), clicks.end());
        state.SetIterationTime(std::chrono::duration<double>(longest).count());
        state.counters["longest_ms"] = Milliseconds(longest);
        state.counters["median_ms"] = Milliseconds(clicks[clicks.size() / 2]);
        state.counters["clicks"] = static_cast<double>(clicks.size());
        state.counters["idle_click_to_request_ms"] = Milliseconds(idle);
    }
}
BENCHMARK(BM_ReplacedSearchClickToRequestOnTheWire)->Arg(0)->Arg(1)->Apply(Once);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    return varnel::test::RunBenchmarksWithToolkit(argc, argv);
}
