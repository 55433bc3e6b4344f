// The player's loop nested in the main window's: closing the main window while the player is
// open leaves the player on screen and the program running until the player is closed too.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "program_fixture.h"

namespace varnel::test {
namespace {

bool StartsWebEngine(pid_t pid) {
    const auto children = Descendants(pid);
    return std::any_of(children.begin(), children.end(),
                       [](pid_t child) { return ProcessName(child).rfind("QtWebEngine", 0) == 0; });
}

class NestedPlayer : public ProgramOnTheDemoAddress {
  protected:
    void SetUp() override {
        ProgramOnTheDemoAddress::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!PortAnswers(kDemoPort)) {
            demoSite_.emplace(
                std::vector<std::string>{"/usr/bin/env", "python3",
                                         VARNEL_SOURCE_DIR "/tools/demo-site/demo_site.py",
                                         "--port", std::to_string(kDemoPort)},
                VARNEL_SOURCE_DIR);
            for (int i = 0; i < 200 && !PortAnswers(kDemoPort); ++i) {
                std::this_thread::sleep_for(50ms);
            }
            ASSERT_TRUE(PortAnswers(kDemoPort)) << "the demo site did not start";
        }
    }

    std::optional<ChildProcess> demoSite_;
};

TEST_F(NestedPlayer, ClosingTheMainWindowFirstLeavesThePlayerRunningUntilItIsClosed) {
    Start();
    ClickInWindow(window_, kKeywordX, kKeywordY);
    TypeText(window_, "Silver");
    PressKeys(window_, "Return");
    std::this_thread::sleep_for(1500ms);

    // Right-click the first row and choose "在线播放视频", the menu's first item.
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(kFirstRowX) + " " +
          std::to_string(kFirstRowY) +
          " sleep 0.1 click 3 sleep 0.4 key Down sleep 0.1 key Return");
    const auto player = FindWindow(program_->pid(), kPlayerTitle, 30s);
    ASSERT_TRUE(player.has_value()) << "the player did not open";
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(StartsWebEngine(program_->pid())) << "the player runs no web engine";

    // The player keeps its size, 560 × 466, against a resize request of another client. Its
    // window is found anew: the web view's surface may have replaced the first one.
    const auto shown = FindWindow(program_->pid(), kPlayerTitle, 5s);
    ASSERT_TRUE(shown.has_value());
    Shell("xdotool windowsize " + *shown + " 700 600");
    std::this_thread::sleep_for(500ms);
    const Geometry resized = WindowGeometry(*shown);
    EXPECT_EQ(resized.width, 560);
    EXPECT_EQ(resized.height, 466);

    // Close the main window and confirm: the player stays, the program goes on.
    ClickCloseButton();
    const std::string mainBox = WaitForBox();
    ASSERT_FALSE(mainBox.empty());
    PressKeys(mainBox, "Return");
    EXPECT_TRUE(WaitForWindowGone(program_->pid(), kMainTitle));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(program_->Running());
    const auto stillPlaying = FindWindow(program_->pid(), kPlayerTitle, 1s);
    ASSERT_TRUE(stillPlaying.has_value()) << "the player went with the main window";

    // Close the player and confirm: now the program ends, with exit code 0.
    const Geometry geometry = WindowGeometry(*stillPlaying);
    ClickInWindow(*stillPlaying, geometry.width - kCloseFromRight, kCloseFromTop);
    const std::string playerBox = WaitForBox();
    ASSERT_FALSE(playerBox.empty());
    PressKeys(playerBox, "Return");
    const auto code = program_->WaitForExit(20s);
    ASSERT_TRUE(code.has_value()) << "the program did not end with its last window";
    EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace varnel::test
