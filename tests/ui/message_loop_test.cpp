/*
 * Pins down which message loop a posted quit ends. A quit is not bound to the loop that was
 * running when it was posted: the innermost loop running when it is taken ends, each quit ends one
 * loop, and one taken with no loop running is kept for the next. The tests act through Later,
 * whose steps run from the event loop, and the nested cases compare a log of the order in which
 * things happened. The last two tests cover message boxes and popup menus, which a quit leaves
 * open until the user is done with them.
 */
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/test_support.h"
#include "ui/message_box.h"
#include "ui/message_loop.h"
#include "ui/popup_menu.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

using namespace ui;

// Runs `step` from the event loop once control is back in it.
void Later(int ms, std::function<void()> step) {
    QTimer::singleShot(ms, qApp, std::move(step));
}

TEST(MessageLoop, QuitEndsTheLoop) {
    bool ran = false;
    Later(0, [&] {
        ran = true;
        PostQuitMessage(0);
    });
    RunMessageLoop();
    EXPECT_TRUE(ran);
}

TEST(MessageLoop, QuitTakenInANestedLoopEndsOnlyThatLoop) {
    std::vector<std::string> log;
    Later(0, [&] {
        log.push_back("outer running");
        Later(10, [&] {
            log.push_back("nested running");
            PostQuitMessage(0);
        });
        // Called from a step of the outer loop, so the outer RunMessageLoop waits beneath it on
        // the stack and goes on only once this call returns.
        RunMessageLoop();
        log.push_back("nested ended");
        // The outer loop goes on: a timer still fires in it.
        Later(10, [&] {
            log.push_back("outer still running");
            PostQuitMessage(0);
        });
    });
    RunMessageLoop();
    log.push_back("outer ended");
    EXPECT_EQ(log, (std::vector<std::string>{"outer running", "nested running", "nested ended",
                                             "outer still running", "outer ended"}));
}

TEST(MessageLoop, AQuitEndsTheLoopRunningWhenItIsTakenNotWhenPosted) {
    std::vector<std::string> log;
    Later(0, [&] {
        // Posted while only the outer loop runs, taken once the nested one has started.
        PostQuitMessage(0);
        RunMessageLoop();
        log.push_back("nested ended");
        Later(20, [&] {
            log.push_back("outer still running");
            PostQuitMessage(0);
        });
    });
    RunMessageLoop();
    EXPECT_EQ(log, (std::vector<std::string>{"nested ended", "outer still running"}));
}

TEST(MessageLoop, TwoQuitsEndTwoLoops) {
    std::vector<std::string> log;
    Later(0, [&] {
        Later(10, [&] {
            PostQuitMessage(0);
            // Both quits are posted before either is taken, and the nested loop may use up just
            // one. If it swallowed both, nothing would be left to end the outer loop.
            PostQuitMessage(0);
        });
        RunMessageLoop();
        log.push_back("nested ended");
    });
    RunMessageLoop();
    log.push_back("outer ended");
    EXPECT_EQ(log, (std::vector<std::string>{"nested ended", "outer ended"}));
}

TEST(MessageLoop, QuitTakenWithNoLoopRunningEndsTheNextLoopAtOnce) {
    PostQuitMessage(0);
    // Takes the quit while no toolkit loop runs. It stays pending and makes RunMessageLoop below
    // return before even a timer of 0 ms has fired.
    ProcessEventsFor(20);
    bool timerRan = false;
    Later(0, [&] { timerRan = true; });
    RunMessageLoop();
    EXPECT_FALSE(timerRan);
    // The timer refers to the local timerRan, so it also has to fire before the test returns.
    EXPECT_TRUE(WaitUntil([&] { return timerRan; }));  // outside any toolkit loop
}

// A window whose destruction posts the quit message, as the program's windows do.
WindowHandle QuittingWindow(const std::string& title, std::vector<std::string>& log) {
    const WindowHandle window = CreateHostWindow({}, title, {}, {}, 300, 200, Show::Now);
    SetCloseAnimation(window, WindowEffect::Fade);
    // `log` is held by reference and has to outlive the window; `title` is copied. The quit is
    // posted when the window is destroyed, not when its close is requested.
    SetWindowMessageHandler(
        window, [&log, title](WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) {
            if (message == kMessageDestroy) {
                log.push_back(title + " destroyed");
                PostQuitMessage(0);
            }
            return kMessageGoOn;
        });
    return window;
}

TEST(MessageLoop, MainWindowClosedWhilePlayerRunsEndsThePlayersLoopFirst) {
    std::vector<std::string> log;
    const WindowHandle main = QuittingWindow("main", log);
    WindowHandle player;
    Later(0, [&] {
        // The row command: opens the player and runs its loop.
        player = QuittingWindow("player", log);
        // The quit from main's destruction is taken by the player's loop, the innermost one, so
        // that loop ends while the player window still stands. Closing the player then posts the
        // second quit, which ends the main loop although the main window went first.
        Later(20, [&] { RequestWindowClose(main); });
        RunMessageLoop();
        log.push_back("player loop ended");
        EXPECT_TRUE(IsWindowAlive(player));
        EXPECT_TRUE(WindowWidget(player)->isVisible());
        Later(20, [&] { RequestWindowClose(player); });
    });
    RunMessageLoop();
    log.push_back("main loop ended");
    EXPECT_EQ(log, (std::vector<std::string>{"main destroyed", "player loop ended",
                                             "player destroyed", "main loop ended"}));
    EXPECT_FALSE(IsWindowAlive(main));
    EXPECT_FALSE(IsWindowAlive(player));
}

TEST(MessageLoop, QuitTakenWhileAMessageBoxIsOpenWaitsForTheBox) {
    std::vector<std::string> log;
    const WindowHandle window = CreateHostWindow({}, "owner", {}, {}, 300, 200, Show::Now);
    Later(0, [&] {
        WhenMessageBoxOpens([&](QWidget* box) {
            // Taken while the box is open, this quit must neither close the box nor get lost:
            // Escape answers the box about 50 ms later, and only then does RunMessageLoop end.
            PostQuitMessage(0);
            Later(50, [&log, box] {
                // The quit has been taken; the box is still there for the user to answer.
                log.push_back(box->isVisible() ? "box still open" : "box gone");
                KeyTo(box, Qt::Key_Escape);
            });
        });
        MessageBoxOptions options;
        options.owner = window;
        options.text = G("问题");
        options.beep = false;
        const std::int32_t answer = ShowToolkitMessageBox(options);
        log.push_back("box answered " + std::to_string(answer));
    });
    RunMessageLoop();
    log.push_back("loop ended");
    EXPECT_EQ(log, (std::vector<std::string>{"box still open", "box answered 1", "loop ended"}));
    SetWindowMessageHandler(window, nullptr);
    RequestWindowClose(window);
}

TEST(MessageLoop, QuitTakenWhileAPopupMenuIsOpenWaitsForTheMenu) {
    std::vector<std::string> log;
    const WindowHandle window = CreateHostWindow({}, "owner", {}, {}, 300, 200, Show::Now);
    PopupMenu menu;
    AddMenuItem(menu, "item", [&log] { log.push_back("item ran"); });
    Later(0, [&] {
        // Set up before ShowPopupMenu, which returns only after the menu has closed; the timer
        // finds the open menu while that call is still running.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &log] {
            auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (open == nullptr || !open->isVisible()) {
                return;
            }
            // Stopped at once so that the quit is posted a single time, and deleted later because
            // this code runs in the timer's own callback.
            poll->stop();
            poll->deleteLater();
            PostQuitMessage(0);
            Later(50, [&log, open] {
                log.push_back(open->isVisible() ? "menu still open" : "menu gone");
                // Down moves to the only item and Return runs it, so the item's action is logged
                // before ShowPopupMenu returns.
                QTest::keyClick(open, Qt::Key_Down);
                QTest::keyClick(open, Qt::Key_Return);
            });
        });
        poll->start(10);
        ShowPopupMenu(menu, window);
        log.push_back("menu returned");
    });
    RunMessageLoop();
    log.push_back("loop ended");
    EXPECT_EQ(log, (std::vector<std::string>{"menu still open", "item ran", "menu returned",
                                             "loop ended"}));
    RequestWindowClose(window);
}

}  // namespace
}  // namespace varnel::test
