// The player's loop nested in the main window's: closing the main window while the player is
// open leaves the player on screen and the program running until the player is closed too.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
            ASSERT_TRUE(WaitFor([] { return PortAnswers(kDemoPort); }))
                << "the demo site did not start";
        }
    }

    std::optional<ChildProcess> demoSite_;
};

TEST_F(NestedPlayer, ClosingTheMainWindowFirstLeavesThePlayerRunningUntilItIsClosed) {
    Start();
    ASSERT_TRUE(SearchFor("Silver")) << "no rows arrived";

    // Right-click the first row and choose "在线播放视频", the menu's first item.
    const auto menu = OpenRowMenu(1);
    ASSERT_TRUE(menu.has_value()) << "no menu opened";
    EXPECT_TRUE(ChooseFromMenu(*menu, "Down Return"));
    const auto player = WaitForPlayer();
    ASSERT_TRUE(player.has_value()) << "the player did not open; " << ProgramState();
    EXPECT_TRUE(WaitFor([&] { return StartsWebEngine(program_->pid()); }))
        << "the player runs no web engine";

    // The player keeps its size, 560 × 466, against a resize request of another client.
    const auto resized = SizeAfterResizeRequest(*player, 700, 600);
    ASSERT_TRUE(resized.has_value()) << "the player took no size of its own after 700 × 600";
    EXPECT_EQ(resized->width, 560);
    EXPECT_EQ(resized->height, 466);

    // Close the main window and confirm: the player stays, the program goes on.
    const std::string mainBox = AskToClose();
    ASSERT_FALSE(mainBox.empty());
    PressKeys(mainBox, "Return");
    EXPECT_TRUE(WaitForWindowGone(program_->pid(), kMainTitle));
    const auto stillPlaying = FindWindow(program_->pid(), kPlayerTitle, 0ms);
    ASSERT_TRUE(stillPlaying.has_value()) << "the player went with the main window";

    // Close the player and confirm: now the program ends, with exit code 0. Had the program
    // ended with the main window, the player's question would not come.
    ClickCloseButtonOf(*stillPlaying);
    const std::string playerBox = WaitForBox();
    ASSERT_FALSE(playerBox.empty());
    EXPECT_TRUE(program_->Running());
    PressKeys(playerBox, "Return");
    const auto code = program_->WaitForExit(kPatience);
    ASSERT_TRUE(code.has_value()) << "the program did not end with its last window";
    EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace varnel::test
