// The close confirmation in the toolkit's message box: its look and the meaning of each answer.

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <ostream>
#include <string>

#include "player/confirm_close.h"
#include "tests/player/player_test_support.h"
#include "text/charset.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

// Internal to ui/: the box's closing effect, which no public call reads back.
#include "ui/detail/host_window.h"

namespace varnel::test {
namespace {

struct AnswerCase {
    const char* name;
    // Runs while the box is open; the test requires it to return true, so an answer that could not
    // be given fails there.
    std::function<bool()> answer;
    // What ConfirmClose returns: -1 for yes, 0 for no and for Esc.
    std::int32_t expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const AnswerCase& answer, std::ostream* out) {
    *out << answer.name;
}

class ConfirmCloseTest : public testing::TestWithParam<AnswerCase> {};

// ConfirmClose returns only once the box is answered, so the script is set up before the call and
// works from inside it. Its steps copy what the box shows into locals, which are compared after
// the box is gone.
TEST_P(ConfirmCloseTest, AsksInTheMessageBoxAndMapsTheAnswer) {
    const ui::WindowHandle owner =
        ui::CreateHostWindow({}, Gbk("窗口"), 20, 20, 400, 300, ui::Show::Now);
    // The question goes in as GBK, while the text read back from the box is compared with a UTF-8
    // literal.
    const std::string question = Gbk("你真的要关闭播放器吗？");

    std::string text, title, rightCaption, leftCaption;
    int focused = 0;
    // Stays -1 when the box is not a HostWindow, so the comparison with 1 below fails instead of
    // reading through a null pointer.
    int closeEffect = -1;
    QRect boxRect;
    Script script({
        {"the box opens", [] { return OpenMessageBox() != nullptr; },
         [&] {
             text = MessageBoxText();
             title = MessageBoxTitle();
             rightCaption = MessageBoxButtonCaption(1);
             leftCaption = MessageBoxButtonCaption(2);
             focused = MessageBoxFocusedButton();
             const auto* box = qobject_cast<ui::detail::HostWindow*>(OpenMessageBox());
             closeEffect = box != nullptr ? static_cast<int>(box->closeEffect()) : -1;
         }},
        // The box slides into place with its opening effect: once it is fully opaque, it is
        // there.
        {"the opening effect is over", [] { return OpenMessageBox()->windowOpacity() == 1.0; },
         [&] {
             // The geometry has to be taken before the answer, which ends the box.
             boxRect = OpenMessageBox()->frameGeometry();
             ASSERT_TRUE(GetParam().answer());
         }},
    });

    EXPECT_EQ(ConfirmClose(owner, question), GetParam().expected);

    EXPECT_EQ(text, "你真的要关闭播放器吗？");
    EXPECT_EQ(title, "提示：");
    EXPECT_EQ(rightCaption, "手贱了");
    EXPECT_EQ(leftCaption, "是的");
    // Button 2 is the left one, the yes answer, so the box opens with the focus on closing.
    EXPECT_EQ(focused, 2);
    EXPECT_EQ(closeEffect, 1);
    // The box is centred on its owner, frames included; read during the opening effect, its
    // position could still be off.
    EXPECT_EQ(boxRect.center(), ui::WindowWidget(owner)->frameGeometry().center());
    EXPECT_TRUE(ui::IsWindowAlive(owner)) << "the caller decides what happens to the window";
    ui::RequestWindowClose(owner);
}

// Esc must count as no: leaving the box without choosing keeps the player open.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmCloseTest,
    testing::Values(AnswerCase{"Yes", [] { return ClickMessageBoxButton(2); }, -1},
                    AnswerCase{"No", [] { return ClickMessageBoxButton(1); }, 0},
                    AnswerCase{"Esc", [] { return PressEscInMessageBox(); }, 0}),
    [](const testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace varnel::test
