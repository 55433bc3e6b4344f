// "在线播放视频" on the real player window (web engine included): the selection it hands over,
// a second play while the player is open, and a play with no row selected.

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "player/play_selection.h"
#include "player/player_window.h"
#include "search/row_actions.h"
#include "tests/support/magnet_reader.h"
#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "tests/support/site_server.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"
#include "ui/list_view.h"
#include "ui/message_loop.h"
#include "ui/qt_bridge.h"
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
        // The link as "用下载工具打开" sends it: the name in percent-encoded UTF-8.
        EXPECT_EQ(selection_.magnetLink, "magnet:?xt=urn:btih:1111&dn=%E6%98%9F%E6%B2%B3");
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

// A page declared UTF-8 whose hit has a name of characters GBK lacks: the player's title shows
// them and its address carries them, percent-encoded as UTF-8, as the client reads them.
TEST_F(PlayRowTest, EveryCharacterOfAUtf8PageReachesThePlayer) {
    const std::string hash = "0123456789abcdef0123456789abcdef01234567";
    const std::string tracker = "udp://tracker.example:6969/announce";
    const std::string name = "😀 𠀀 שלום مرحبا";
    SiteHit hit;
    hit.href = "magnet:?xt=urn:btih:" + hash + "&amp;dn=" + name + "&amp;tr=" + tracker;
    hit.alt = "下载 " + name;
    RegexMatcher matcher;
    ASSERT_EQ(FillResultList(matcher,
                             UrlDecode(PageHtml({hit}, "<meta charset=utf-8>\n"),
                                       {.fromUtf8 = true, .lossless = true}),
                             controls_.resultList),
              1);
    ui::SelectListRow(controls_.resultList, 1);

    PlayAndCheck([&] {
        EXPECT_EQ(ui::WindowWidget(player_.HostWindow())->windowTitle(),
                  QString::fromStdString("正在播放： " + name));
        const std::string address = PlayerPageAddress(player_.siteAddress, selection_.magnetLink);
        const std::string start = player_.siteAddress + "/okapi.php#!url=";
        ASSERT_EQ(address.substr(0, start.size()), start);
        EXPECT_EQ(ReadThroughLibtorrent(address.substr(start.size())),
                  (MagnetFields{hash, name, {tracker}, ""}))
            << address;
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
