// The toolkit's own start and end; each test starts and shuts down a toolkit of its own.

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/test_support.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/message_box.h"
#include "ui/message_loop.h"
#include "ui/popup_menu.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

using namespace ui;
TEST(Lifecycle, InitCreatesTheApplicationReadyForTheWebEngine) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    InitToolkit();
    EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    // OpenGL context sharing is the player's to set up when it first opens: set here, it would
    // make Qt create a shared context, and load a software renderer, at every start.
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_EQ(QCoreApplication::arguments().size(), 1);
    ShutdownToolkit();
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(Lifecycle, ShutdownDestroysEveryWindowLeft) {
    InitToolkit();
    std::vector<std::string> log;
    const auto recording = [&log](const std::string& name) {
        return [&log, name](WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) {
            if (message == kMessageDestroy) {
                log.push_back(name);
                PostQuitMessage(0);  // as the program's windows do; harmless now
            }
            return kMessageGoOn;
        };
    };
    const WindowHandle first = CreateHostWindow({}, "first", {}, {}, 300, 200, Show::Now);
    const WindowHandle second = CreateHostWindow({}, "second", 10, 10, 200, 100, Show::Later);
    const WindowHandle owned = CreateHostWindow(first, "owned", 10, 10, 100, 50, Show::Now);
    SetWindowMessageHandler(first, recording("first"));
    SetWindowMessageHandler(second, recording("second"));
    SetWindowMessageHandler(owned, recording("owned"));
    const Button button = CreateButton(second, 0, 40, 60, 26, "b");
    PopupMenu menu;
    AddMenuItem(menu, "item", [] {});
    QPointer<QWidget> widget = WindowWidget(first);

    ShutdownToolkit();
    EXPECT_EQ(log, (std::vector<std::string>{"owned", "first", "second"}));
    EXPECT_TRUE(widget.isNull());
    for (const WindowHandle window : {first, second, owned}) {
        EXPECT_FALSE(IsWindowAlive(window));
    }
    // Everything is harmless without a toolkit.
    EXPECT_EQ(ControlWidget(button), nullptr);
    EXPECT_FALSE(CreateHostWindow({}, "late", {}, {}, 10, 10, Show::Now));
    ShowPopupMenu(menu, {});
    PostQuitMessage(0);
    RunMessageLoop();
    EXPECT_EQ(ShowToolkitMessageBox(MessageBoxOptions{}), 1);
    EXPECT_FALSE(SetClipboardPlainText("x"));
    { const BusyCursor busy; }
    ShutdownToolkit();
}

TEST(Lifecycle, StartsAgainAfterShutdown) {
    InitToolkit();
    const WindowHandle before = CreateHostWindow({}, "before", {}, {}, 300, 200, Show::Now);
    ShutdownToolkit();
    InitToolkit();
    EXPECT_FALSE(IsWindowAlive(before));
    const WindowHandle after = CreateHostWindow({}, "after", {}, {}, 300, 200, Show::Now);
    EXPECT_TRUE(IsWindowAlive(after));
    EXPECT_NE(after, before) << "a handle is never reused";
    PostQuitMessage(0);
    RunMessageLoop();  // returns: the loop machinery works in the new toolkit too
    ShutdownToolkit();
}

}  // namespace
}  // namespace varnel::test
