// The windows' opening and closing effects on the platform the test program runs on: they play
// on X11 (ui_effects_x11_tests), where the window system shows a window's opacity and lets the
// program move it; where it does neither (Wayland, and the offscreen platform of ui_effects_tests)
// a window opens whole at its place and goes at once. Either way Qt warns of nothing.

#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/test_support.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

using namespace ui;

std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

void RecordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        Warnings().push_back(message.toStdString());
    }
}

bool PlatformShowsEffects() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

class WindowEffects : public testing::Test {
  protected:
    void SetUp() override {
        Warnings().clear();
        previous_ = qInstallMessageHandler(RecordWarnings);
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        EXPECT_EQ(Warnings(), std::vector<std::string>{}) << "on " << Platform();
    }

    static std::string Platform() { return QGuiApplication::platformName().toStdString(); }

    QtMessageHandler previous_ = nullptr;
};

TEST_F(WindowEffects, AnOpeningEffectPlaysWhereItShowsAndEndsOpaqueAtTheWindowsPlace) {
    struct Case {
        WindowEffect effect;
        int startOffsetY;  // where the window starts, from its place, when the effect plays
    };
    const QPoint home(100, 80);
    for (const Case c : {Case{WindowEffect::Fade, 0}, Case{WindowEffect::Rise, 10},
                         Case{WindowEffect::Drop, -10}}) {
        const WindowHandle window =
            CreateHostWindow({}, "effect", home.x(), home.y(), 300, 200, Show::Later);
        ShowWindowAnimated(window, c.effect);
        QWidget* widget = WindowWidget(window);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible());
        const int effect = static_cast<int>(c.effect);
        if (PlatformShowsEffects()) {
            EXPECT_EQ(widget->windowOpacity(), 0.0) << effect;
            EXPECT_EQ(widget->pos(), home + QPoint(0, c.startOffsetY)) << effect;
        } else {
            EXPECT_EQ(widget->windowOpacity(), 1.0) << effect << " on " << Platform();
            EXPECT_EQ(widget->pos(), home) << effect << " on " << Platform();
        }
        EXPECT_TRUE(WaitUntil([&] { return widget->windowOpacity() == 1.0; })) << effect;
        EXPECT_TRUE(WaitUntil([&] { return widget->pos() == home; })) << effect;
        RequestWindowClose(window);
        WaitUntil([&] { return !IsWindowAlive(window); });
    }
}

TEST_F(WindowEffects, AClosingEffectPlaysWhereItShowsBeforeTheWindowGoes) {
    for (const WindowEffect effect : {WindowEffect::Fade, WindowEffect::Rise}) {
        const WindowHandle window = CreateHostWindow({}, "effect", 100, 80, 300, 200, Show::Now);
        SetCloseAnimation(window, effect);
        QWidget* widget = WindowWidget(window);
        ASSERT_TRUE(WaitUntil([&] { return widget->isVisible(); }));
        RequestWindowClose(window);
        if (PlatformShowsEffects()) {
            EXPECT_TRUE(IsWindowAlive(window)) << "the effect is over before it began";
            EXPECT_TRUE(WaitUntil([&] { return !IsWindowAlive(window); }));
        } else {
            EXPECT_FALSE(IsWindowAlive(window))
                << static_cast<int>(effect) << " on " << Platform() << ": the window waits for "
                << "an effect that is not shown";
            WaitUntil([&] { return !IsWindowAlive(window); });
        }
    }
}

}  // namespace
}  // namespace varnel::test
