// "用下载工具打开" handing the selected rows' magnet links to the desktop's handler for magnet
// links: a real handler registered in a temporary XDG folder, started by the desktop's rules,
// that records what it received; each URI read back through libtorrent's parser.

#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "search/page/magnet_link.h"
#include "search/row_actions.h"
#include "tests/support/magnet_handler.h"
#include "tests/support/magnet_reader.h"
#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "tests/support/window_input.h"
#include "text/regex_matcher.h"
#include "ui/list_view.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

const std::string kHash = "89abcdef0123456789abcdef0123456789abcdef";
const std::string kTracker = "udp://tracker.example:6969/announce";

// One handler for the whole program: the desktop's rules are read once per process.
const DesktopMagnetHandler& Handler() {
    static const DesktopMagnetHandler handler;
    return handler;
}

class HandOff : public ::testing::Test {
  protected:
    // The list of one hit of this link, selected; the link as the list holds it, which is the
    // page after its percent-decoding.
    void ShowHitWithLink(const std::string& href) {
        SiteHit hit;
        hit.href = href;
        ui::ClearListRows(controls_.resultList);
        FillResultList(matcher_, Gbk(PageHtml({hit})), controls_.resultList);
        ui::SelectListRow(controls_.resultList, 1);
    }

    // What the handler received on its next start after `OpenSelectedMagnets`.
    std::optional<std::vector<std::string>> OpenAndAwait() {
        const std::size_t before = handler_.Received().size();
        OpenSelectedMagnets(controls_);
        return handler_.AwaitStart(before + 1);
    }

    const DesktopMagnetHandler& handler_ = Handler();
    SearchControls controls_ = BuildSearchWindow();
    RegexMatcher matcher_;
};

struct HandedLink {
    const char* name;
    std::string href;  // as the list holds it
    std::string uri;   // what the handler receives
    std::string expectedName;
};

void PrintTo(const HandedLink& link, std::ostream* out) {
    *out << link.name;
}

class HandOffOfLink : public HandOff, public ::testing::WithParamInterface<HandedLink> {};

TEST_P(HandOffOfLink, TheHandlerGetsOneValidUriThatTheClientReadsWhole) {
    ShowHitWithLink(GetParam().href);
    const auto received = OpenAndAwait();
    ASSERT_TRUE(received.has_value()) << "the handler was not started";
    EXPECT_EQ(*received, std::vector<std::string>{GetParam().uri});
    const MagnetFields expected{kHash, GetParam().expectedName, {kTracker}, ""};
    EXPECT_EQ(ReadThroughLibtorrent(received->front()), expected);
}

const std::string kStart = "magnet:?xt=urn:btih:" + kHash;

INSTANTIATE_TEST_SUITE_P(
    Links, HandOffOfLink,
    ::testing::Values(
        HandedLink{"EntitySeparatorsAndChinese", kStart + "&amp;dn=繁體中字&amp;tr=" + kTracker,
                   kStart + "&dn=%E7%B9%81%E9%AB%94%E4%B8%AD%E5%AD%97&tr=" + kTracker, "繁體中字"},
        // The page's "Tom%20%26%20Jerry" after the whole page's percent-decoding.
        HandedLink{"PercentEncodedAmpersand", kStart + "&amp;dn=Tom & Jerry&amp;tr=" + kTracker,
                   kStart + "&dn=Tom%20%26%20Jerry&tr=" + kTracker, "Tom & Jerry"},
        // The page's "%2520" is "%20" in the list: an escape that stays as it is.
        HandedLink{"SpacesAndAnExistingEscape", kStart + "&dn=Silver Tide%20HD&tr=" + kTracker,
                   kStart + "&dn=Silver%20Tide%20HD&tr=" + kTracker, "Silver Tide HD"},
        // Shell syntax reaches the handler as data of its one argument: no shell runs.
        HandedLink{"ShellSyntaxInTheName", kStart + "&dn=$(touch x);'a'|b`c`&tr=" + kTracker,
                   kStart + "&dn=$(touch%20x);'a'%7Cb%60c%60&tr=" + kTracker,
                   "$(touch x);'a'|b`c`"}),
    [](const ::testing::TestParamInfo<HandedLink>& link) { return std::string(link.param.name); });

TEST_F(HandOff, ALinkOfAnotherSchemeIsNeverHandedOut) {
    ShowHitWithLink("http://site.example/evil.torrent");
    const std::size_t before = handler_.Received().size();
    OpenSelectedMagnets(controls_);
    // The next start is the magnet link's: nothing went out for the other one.
    ShowHitWithLink(kStart + "&dn=next&tr=" + kTracker);
    OpenSelectedMagnets(controls_);
    const auto received = handler_.AwaitStart(before + 1);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, std::vector<std::string>{kStart + "&dn=next&tr=" + kTracker});
    EXPECT_EQ(handler_.Received().size(), before + 1);
}

TEST_F(HandOff, NoRowSelectedHandsOutNothing) {
    ShowHitWithLink(kStart + "&dn=unselected");
    ui::SelectListRow(controls_.resultList, 0);
    const std::size_t before = handler_.Received().size();
    OpenSelectedMagnets(controls_);
    ui::SelectListRow(controls_.resultList, 1);
    OpenSelectedMagnets(controls_);
    ASSERT_TRUE(handler_.AwaitStart(before + 1).has_value());
    EXPECT_EQ(handler_.Received().size(), before + 1);
}

TEST_F(HandOff, SeveralSelectedRowsGoOutTogetherInTheOrderShownWithoutTheOtherSchemes) {
    std::vector<SiteHit> hits(3);
    hits[0].href = kStart + "&dn=first";
    hits[1].href = "http://site.example/second.torrent";
    hits[2].href = kStart + "&amp;dn=third&amp;tr=" + kTracker;
    ui::ClearListRows(controls_.resultList);
    FillResultList(matcher_, Gbk(PageHtml(hits)), controls_.resultList);
    ui::ShowWindowAnimated(controls_.mainWindow, ui::WindowEffect::None);
    QWidget* list = ui::ControlWidget(controls_.resultList);
    list->setFocus();
    KeyTo(list, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(ui::GetSelectedListRows(controls_.resultList), (std::vector<int>{1, 2, 3}));

    const auto received = OpenAndAwait();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, (std::vector<std::string>{kStart + "&dn=first",
                                                   kStart + "&dn=third&tr=" + kTracker}));
}

}  // namespace
}  // namespace varnel::test
