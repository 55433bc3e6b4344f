// The toolkit's live wait: it sleeps in the event loop until a socket is ready or the time is up,
// the windows paint and move meanwhile, the user's input to the controls it holds is held and
// delivered afterwards in order while the rest goes on at once, and Esc, a close request and its
// owner abandon it, dropping what was held.

#include <sys/socket.h>
#include <unistd.h>

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/test_support.h"
#include "ui/detail/registry.h"
#include "ui/live_wait.h"
#include "ui/message_loop.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

using namespace std::chrono_literals;
using namespace ui;
using Clock = std::chrono::steady_clock;

// Runs `step` from the event loop after `ms`.
void Later(int ms, std::function<void()> step) {
    QTimer::singleShot(ms, qApp, std::move(step));
}

struct SocketPair {
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }
    ~SocketPair() {
        close(ends[0]);
        close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

// Sleeps in `wait` while `step` runs from the event loop, and then until `over` holds; then the
// wait ends, woken by a socket made ready. The window system's events that the step queued have
// reached the program by then. Fails when the wait ended in any other way.
void SleepThrough(
    LiveWait& wait, const std::function<void()>& step,
    const std::function<bool()>& over = [] { return true; }) {
    const SocketPair done;
    wait.WatchSocket(done.ends[0], true, false);
    bool stepped = false;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!stepped) {
            stepped = true;
            step();
            QWindowSystemInterface::flushWindowSystemEvents();
        } else if (over()) {
            ticker.stop();
            static_cast<void>(write(done.ends[1], "x", 1));
        }
    });
    ticker.start();
    const std::vector<SocketReadiness> ready = wait.Sleep(kPatience);
    wait.ForgetSocket(done.ends[0]);
    EXPECT_EQ(ready.size(), 1u) << "the wait ended before its step was done";
}

// A widget that writes down the input that reaches it.
class Recorder : public QWidget {
  public:
    explicit Recorder(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
    }
    std::vector<std::string> log;

  protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                log.push_back("key " + static_cast<QKeyEvent*>(event)->text().toStdString());
                break;
            case QEvent::MouseButtonPress:
                log.push_back("press");
                break;
            case QEvent::MouseButtonRelease:
                log.push_back("release");
                break;
            case QEvent::MouseButtonDblClick:
                log.push_back("double click");
                break;
            case QEvent::Wheel:
                log.push_back("wheel");
                break;
            case QEvent::ContextMenu:
                log.push_back("context menu");
                break;
            case QEvent::InputMethod:
                log.push_back("text " +
                              static_cast<QInputMethodEvent*>(event)->commitString().toStdString());
                break;
            default:
                break;
        }
        return QWidget::event(event);
    }
};

struct InputKind;

class LiveWaitTest : public testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateHostWindow({}, "live", 100, 100, 400, 300, Show::Now);
        ApplyWindowSkin(window_, {}, kCaptionTitle | kCaptionClose | kCaptionMinimise);
        recorder_ = new Recorder(WindowWidget(window_));
        recorder_->setGeometry(20, 60, 200, 120);
        recorder_->show();
        held_ = ControlHandle{detail::RegisterControl(recorder_)};
        WindowWidget(window_)->activateWindow();
        recorder_->setFocus();
        ASSERT_TRUE(WaitUntil([this] { return QGuiApplication::focusObject() == recorder_; }));
    }

    void TearDown() override {
        SetWindowMessageHandler(window_, nullptr);
        RequestWindowClose(window_);
        WaitUntil([this] { return !IsWindowAlive(window_); });
    }

    QWindow* Window() const { return WindowWidget(window_)->windowHandle(); }
    // A point of the recorder, in window coordinates.
    QPoint OnRecorder() const { return recorder_->geometry().center(); }

    // What the recorder hears of the input sent with no wait running.
    void RecordWithNoWait(const InputKind& kind, std::vector<std::string>& heard);

    // Sends the input from the event loop during a wait that holds the recorder's input; what
    // reached the recorder meanwhile.
    std::vector<std::string> SendDuringAWait(const std::function<void()>& send) {
        LiveWait wait({held_});
        SleepThrough(wait, send);
        return recorder_->log;
    }

    WindowHandle window_;
    Recorder* recorder_ = nullptr;
    ControlHandle held_;
};

struct InputKind {
    const char* name;
    std::function<void(QWindow* window, QPoint at)> send;
};

void PrintTo(const InputKind& kind, std::ostream* out) {
    *out << kind.name;
}

std::vector<InputKind> InputKinds() {
    return {
        {"Keys",
         [](QWindow* window, QPoint) {
             QTest::keyClick(window, Qt::Key_A);
             QTest::keyClick(window, Qt::Key_B);
         }},
        {"MouseButtons",
         [](QWindow* window, QPoint at) { QTest::mouseClick(window, Qt::LeftButton, {}, at); }},
        {"DoubleClick",
         [](QWindow* window, QPoint at) { QTest::mouseDClick(window, Qt::LeftButton, {}, at); }},
        {"Wheel",
         [](QWindow* window, QPoint at) {
             QWindowSystemInterface::handleWheelEvent(window, at, window->mapToGlobal(at), QPoint(),
                                                      QPoint(0, 120));
         }},
        {"ContextMenuRequest",
         [](QWindow* window, QPoint at) {
             QWindowSystemInterface::handleContextMenuEvent(window, false, at,
                                                            window->mapToGlobal(at), {});
         }},
        {"InputMethodText",
         [](QWindow*, QPoint) {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("中文"));
             QCoreApplication::sendEvent(QGuiApplication::focusObject(), &commit);
         }},
    };
}

void LiveWaitTest::RecordWithNoWait(const InputKind& kind, std::vector<std::string>& heard) {
    kind.send(Window(), OnRecorder());
    QWindowSystemInterface::flushWindowSystemEvents();
    ASSERT_TRUE(WaitUntil([&] { return !recorder_->log.empty(); }));
    ProcessEventsFor(50);
    heard = std::exchange(recorder_->log, {});
}

class HeldInput : public LiveWaitTest, public testing::WithParamInterface<InputKind> {};

// Held input arrives as the same input sent with no wait running does.
TEST_P(HeldInput, WaitsForTheEndOfTheWaitAndThenArrivesAsItWouldHave) {
    const InputKind& kind = GetParam();
    std::vector<std::string> unheld;
    ASSERT_NO_FATAL_FAILURE(RecordWithNoWait(kind, unheld));

    const std::vector<std::string> during =
        SendDuringAWait([&] { kind.send(Window(), OnRecorder()); });
    EXPECT_TRUE(during.empty()) << "delivered during the wait: " << during.front();
    EXPECT_TRUE(WaitUntil([&] { return recorder_->log.size() >= unheld.size(); }));
    ProcessEventsFor(50);
    EXPECT_EQ(recorder_->log, unheld);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldInput, testing::ValuesIn(InputKinds()),
                         [](const auto& test) { return std::string(test.param.name); });

class LiveInput : public LiveWaitTest, public testing::WithParamInterface<InputKind> {};

// Input to a control that the wait does not hold arrives during the wait, as it would without.
TEST_P(LiveInput, ToAControlTheWaitDoesNotHoldArrivesAtOnce) {
    const InputKind& kind = GetParam();
    std::vector<std::string> unheld;
    ASSERT_NO_FATAL_FAILURE(RecordWithNoWait(kind, unheld));

    LiveWait wait;
    SleepThrough(
        wait, [&] { kind.send(Window(), OnRecorder()); },
        [&] { return recorder_->log.size() >= unheld.size(); });
    EXPECT_EQ(recorder_->log, unheld) << "held by a wait that holds nothing";
}

INSTANTIATE_TEST_SUITE_P(Kinds, LiveInput, testing::ValuesIn(InputKinds()),
                         [](const auto& test) { return std::string(test.param.name); });

// Qt lets a mouse event's points share the device's, which the next mouse event made rewrites:
// a release held for a button, with the pointer leaving the window after it, used to go on
// where the pointer had left, outside the button, and the click was lost.
TEST_F(LiveWaitTest, HeldClickGoesOnWhereItWasMadeWhateverThePointerDidAfterIt) {
    auto* button = new QPushButton(QStringLiteral("go"), WindowWidget(window_));
    button->setGeometry(240, 60, 80, 30);
    button->show();
    const ControlHandle held{detail::RegisterControl(button)};
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    const QPoint onButton = button->geometry().center();
    {
        LiveWait wait({held});
        SleepThrough(wait, [&] {
            QTest::mouseClick(Window(), Qt::LeftButton, {}, onButton);
            // Live: a move over the recorder, then the pointer leaves the window.
            QTest::mouseMove(Window(), OnRecorder());
            QWindowSystemInterface::handleLeaveEvent<QWindowSystemInterface::SynchronousDelivery>(
                Window());
        });
        EXPECT_EQ(clicks, 0) << "clicked during the wait";
    }
    EXPECT_TRUE(WaitUntil([&] { return clicks == 1; })) << "the held click was lost";
}

// Esc stops the wait: it is abandoned at once, its owner hears of it, and the input held for its
// controls is dropped; input that comes after Esc is held as before and then delivered.
TEST_F(LiveWaitTest, EscStopsTheWaitAndDropsTheInputHeldBeforeIt) {
    bool stopped = false;
    {
        LiveWait wait({held_});
        wait.OnStop([&stopped] { stopped = true; });
        Later(20, [this] {
            QTest::keyClick(Window(), Qt::Key_A);
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
                Window(), QEvent::KeyPress, Qt::Key_Escape, {});
            QTest::keyClick(Window(), Qt::Key_B);
        });
        wait.Sleep(10s);
        EXPECT_TRUE(wait.Abandoned());
        EXPECT_TRUE(stopped);
    }
    WaitUntil([&] { return !recorder_->log.empty(); });
    ProcessEventsFor(50);
    EXPECT_EQ(recorder_->log, (std::vector<std::string>{"key b"}));
}

// The owner gives the wait up: Sleep returns, the held input is dropped, and Esc's stop does not
// run.
TEST_F(LiveWaitTest, OwnerGivingTheWaitUpDropsTheInputHeld) {
    bool stopped = false;
    {
        LiveWait wait({held_});
        wait.OnStop([&stopped] { stopped = true; });
        Later(20, [&] {
            QTest::keyClick(Window(), Qt::Key_A);
            wait.Abandon();
        });
        const auto started = Clock::now();
        wait.Sleep(kPatience);
        EXPECT_LT(Clock::now() - started, kPatience) << "the wait ran to its end";
        EXPECT_TRUE(wait.Abandoned());
    }
    QTest::keyClick(Window(), Qt::Key_C);
    EXPECT_EQ(recorder_->log, (std::vector<std::string>{"key c"}));
    EXPECT_FALSE(stopped);
}

TEST_F(LiveWaitTest, InputOfEveryKindKeepsItsOrder) {
    SendDuringAWait([&] {
        QTest::keyClick(Window(), Qt::Key_A);
        QTest::mouseClick(Window(), Qt::LeftButton, {}, OnRecorder());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("字"));
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &commit);
        QTest::keyClick(Window(), Qt::Key_B);
    });
    WaitUntil([&] { return recorder_->log.size() >= 5; });
    EXPECT_EQ(recorder_->log,
              (std::vector<std::string>{"key a", "press", "release", "text 字", "key b"}));
}

TEST_F(LiveWaitTest, InputAfterTheWaitComesAfterTheInputHeld) {
    {
        LiveWait wait({held_});
        SleepThrough(wait, [&] { QTest::keyClick(Window(), Qt::Key_A); });
    }
    // Before the held key has gone on: this one waits behind it. (QTest's key clicks would run
    // the event loop themselves.)
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        Window(), QEvent::KeyPress, Qt::Key_B, {}, QStringLiteral("b"));
    EXPECT_TRUE(recorder_->log.empty());
    WaitUntil([&] { return recorder_->log.size() >= 2; });
    EXPECT_EQ(recorder_->log, (std::vector<std::string>{"key a", "key b"}));
}

TEST_F(LiveWaitTest, WithoutInputNothingIsLeftToDeliver) {
    { const LiveWait wait; }
    QTest::keyClick(Window(), Qt::Key_C);
    EXPECT_EQ(recorder_->log, (std::vector<std::string>{"key c"}));
}

TEST_F(LiveWaitTest, TimersFireDuringTheWait) {
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    LiveWait wait;
    SleepThrough(
        wait, [] {}, [&ticks] { return ticks >= 5; });
    EXPECT_GE(ticks, 5);
}

TEST_F(LiveWaitTest, WindowPaintsDuringTheWait) {
    ProcessEventsFor(50);
    const PaintCounter paints(recorder_);
    LiveWait wait;
    SleepThrough(
        wait, [this] { recorder_->update(); }, [&paints] { return paints.count >= 1; });
    EXPECT_GE(paints.count, 1);
}

TEST_F(LiveWaitTest, SleepEndsWhenAWatchedSocketIsReady) {
    const SocketPair pair;
    LiveWait wait;
    wait.WatchSocket(pair.ends[0], true, false);
    Later(50, [&pair] { static_cast<void>(write(pair.ends[1], "x", 1)); });
    const auto started = Clock::now();
    const std::vector<SocketReadiness> ready = wait.Sleep(kPatience);
    EXPECT_LT(Clock::now() - started, kPatience) << "the wait ran to its end";
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].socket, pair.ends[0]);
    EXPECT_TRUE(ready[0].readable);
    EXPECT_FALSE(ready[0].writable);
}

// A wait that is over at once leaves the windows as they were: no event runs for it.
TEST_F(LiveWaitTest, SocketReadyAtOnceIsTakenWithoutRunningTheEventLoop) {
    const SocketPair pair;
    static_cast<void>(write(pair.ends[1], "x", 1));
    bool eventRan = false;
    // The timer is meant not to fire during the test: it goes with the test's scope, so that it
    // never fires later into a flag that is gone.
    const QObject scope;
    QTimer::singleShot(0, &scope, [&eventRan] { eventRan = true; });
    LiveWait wait;
    wait.WatchSocket(pair.ends[0], true, false);
    const std::vector<SocketReadiness> ready = wait.Sleep(1s);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_TRUE(ready[0].readable);
    EXPECT_FALSE(eventRan);
}

TEST_F(LiveWaitTest, SleepOfZeroOnlyLooks) {
    const SocketPair pair;
    LiveWait wait;
    wait.WatchSocket(pair.ends[1], true, true);
    const std::vector<SocketReadiness> ready = wait.Sleep(0ms);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_TRUE(ready[0].writable);
    EXPECT_FALSE(ready[0].readable);
    wait.ForgetSocket(pair.ends[1]);
    EXPECT_TRUE(wait.Sleep(0ms).empty());
}

TEST_F(LiveWaitTest, SleepEndsWhenItsTimeIsUp) {
    const SocketPair pair;
    LiveWait wait;
    wait.WatchSocket(pair.ends[0], true, false);
    const auto started = Clock::now();
    EXPECT_TRUE(wait.Sleep(100ms).empty());
    EXPECT_GE(Clock::now() - started, 100ms);
    EXPECT_FALSE(wait.Abandoned());
}

TEST_F(LiveWaitTest, EscAbandonsTheWaitAtOnceAndIsNotDelivered) {
    LiveWait wait;
    Later(20, [this] { QTest::keyPress(Window(), Qt::Key_Escape); });
    const auto started = Clock::now();
    wait.Sleep(kPatience);
    EXPECT_LT(Clock::now() - started, kPatience) << "the wait ran to its end";
    EXPECT_TRUE(wait.Abandoned());
    EXPECT_TRUE(wait.Sleep(10s).empty()) << "an abandoned wait sleeps no more";
    EXPECT_TRUE(recorder_->log.empty());
}

// What was held before the close request is dropped with the wait it abandons; what comes after
// it is taken after it.
TEST_F(LiveWaitTest, CloseRequestAbandonsTheWaitAndIsTakenBeforeTheInputAfterIt) {
    std::vector<std::string>& log = recorder_->log;
    SetWindowMessageHandler(
        window_, [&log](WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) {
            if (message == kMessageClose) {
                log.push_back("close request");
                return 0;  // keep the window
            }
            return kMessageGoOn;
        });
    {
        LiveWait wait({held_});
        Later(20, [this] {
            QTest::keyClick(Window(), Qt::Key_A);
            RequestWindowClose(window_);
            QTest::keyClick(Window(), Qt::Key_B);
        });
        const auto started = Clock::now();
        wait.Sleep(kPatience);
        EXPECT_LT(Clock::now() - started, kPatience) << "the wait ran to its end";
        EXPECT_TRUE(wait.Abandoned());
        EXPECT_TRUE(log.empty()) << "taken inside the wait: " << log.front();
    }
    WaitUntil([&] { return log.size() >= 2; });
    EXPECT_EQ(log, (std::vector<std::string>{"close request", "key b"}));
}

TEST_F(LiveWaitTest, WindowCanBeDraggedByItsSkinDuringTheWait) {
    QWidget* host = WindowWidget(window_);
    const QPoint before = host->pos();
    QPoint during;
    {
        LiveWait wait;
        SleepThrough(
            wait,
            [&] {
                QTest::mousePress(Window(), Qt::LeftButton, {}, QPoint(300, 200));
                QTest::mouseMove(Window(), QPoint(330, 220));
                QTest::mouseMove(Window(), QPoint(340, 240));
                QTest::mouseRelease(Window(), Qt::LeftButton, {}, QPoint(340, 240));
            },
            [&] {
                during = host->pos();
                return during != before;
            });
    }
    EXPECT_NE(during, before) << "not moved during the wait";
    EXPECT_TRUE(recorder_->log.empty());
}

TEST_F(LiveWaitTest, WindowCanBeMinimisedDuringTheWait) {
    QWidget* host = WindowWidget(window_);
    auto* minimise = host->findChild<QAbstractButton*>(QStringLiteral("varnelCaptionMinimise"));
    ASSERT_NE(minimise, nullptr);
    bool minimisedDuring = false;
    {
        LiveWait wait;
        SleepThrough(
            wait, [&] { ClickAt(minimise); },
            [&] { return minimisedDuring = host->isMinimized(); });
    }
    EXPECT_TRUE(minimisedDuring);
    host->showNormal();
}

TEST_F(LiveWaitTest, QuitTakenDuringTheWaitEndsTheLoopRunningAfterIt) {
    std::vector<std::string> log;
    Later(0, [&] {
        {
            LiveWait wait;
            PostQuitMessage(0);
            wait.Sleep(50ms);
            log.push_back("wait over");
        }
        RunMessageLoop();  // ended by the quit that waited
        log.push_back("nested ended");
        Later(20, [&] {
            log.push_back("outer still running");
            PostQuitMessage(0);
        });
    });
    RunMessageLoop();
    EXPECT_EQ(log, (std::vector<std::string>{"wait over", "nested ended", "outer still running"}));
}

}  // namespace
}  // namespace varnel::test
