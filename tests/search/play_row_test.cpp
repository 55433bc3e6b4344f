// "在线播放视频" on the real player window (web engine included): the selection it hands over,
// a second play while the player is open, and a play with no row selected.

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>

#include "player/play_selection.h"
#include "player/player_window.h"
#include "search/row_actions.h"
#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "tests/support/site_server.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"
#include "ui/list_view.h"
#include "ui/message_loop.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

class PlayRowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        player_.siteAddress = playerSite_.Address();
        playerSite_.Serve("<html><body>player</body></html>");
    }

    // Runs `check` inside the player's message loop once it runs, then ends that loop.
    void PlayAndCheck(const std::function<void()>& check) {
        bool checked = false;
        QTimer::singleShot(0, [&] {
            check();
            checked = true;
            ui::PostQuitMessage(0);
        });
        PlaySelectedRow(controls_, selection_, player_);
        EXPECT_TRUE(checked);
    }

    std::string PlayerTitle() const { return ui::GetWindowTitle(player_.HostWindow()); }

    SiteServer playerSite_;
    SearchControls controls_ = BuildSearchWindow();
    PlaySelection selection_;
    PlayerWindow player_;
};

TEST_F(PlayRowTest, PlayerOpensOnTheSelectedRowAndASecondPlayReplacesIt) {
    SiteHit first;
    first.href = "magnet:?xt=urn:btih:1111&dn=%E6%98%9F%E6%B2%B3";
    first.alt = "下载 星河";
    SiteHit second;
    second.href = "magnet:?xt=urn:btih:2222";
    second.alt = "下载 Second";
    RegexMatcher matcher;
    ASSERT_EQ(FillResultList(matcher, UrlDecode(PageHtml({first, second}), {.fromUtf8 = true}),
                             controls_.resultList),
              2);
    ui::SelectListRow(controls_.resultList, 1);

    PlayAndCheck([&] {
        EXPECT_EQ(selection_.magnetLink, Gbk("magnet:?xt=urn:btih:1111&dn=星河"));
        EXPECT_EQ(selection_.name, Gbk(" 星河"));
        EXPECT_EQ(PlayerTitle(), Gbk("正在播放： 星河"));

        // The player is open: a second play retargets it and returns at once.
        ui::SelectListRow(controls_.resultList, 2);
        PlaySelectedRow(controls_, selection_, player_);
        EXPECT_EQ(selection_.magnetLink, "magnet:?xt=urn:btih:2222");
        EXPECT_EQ(selection_.name, " Second");
        EXPECT_EQ(PlayerTitle(), Gbk("正在播放： Second"));
    });
}

TEST_F(PlayRowTest, WithNoRowSelectedThePlayerOpensWithEmptyTexts) {
    selection_ = PlaySelection{"magnet:?old", "old"};
    ASSERT_EQ(ui::GetSelectedListRow(controls_.resultList), 0);
    PlayAndCheck([&] {
        EXPECT_EQ(selection_.magnetLink, "");
        EXPECT_EQ(selection_.name, "");
        EXPECT_EQ(PlayerTitle(), Gbk("正在播放："));
    });
}

}  // namespace
}  // namespace varnel::test
