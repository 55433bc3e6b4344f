// The real program's result list in sessions of the test's own: a double click on a hit, or
// Enter on the current row, hands the selected hits to the desktop's handler for magnet links
// (or says that none takes them), "速度" sorts by the site's speed words fastest first, and a
// name's tooltip shows the site's text as it is, wrapped, on the screen.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "session_program.h"
#include "session_site.h"
#include "tests/support/magnet_handler.h"

namespace varnel::test {
namespace {

constexpr int kRowHeight = 20;
// The caption of "速度", the sixth column, above the first row.
constexpr int kSpeedCaptionX = 4 + 1 + 136 + 90 + 50 + 70 + 50 + 25;
constexpr int kCaptionY = 70 + 11;

int RowY(int row) {
    return kFirstRowY + (row - 1) * kRowHeight;
}

// A site whose every search lists these hits, the n-th with the info-hash HitsOf gives it.
SessionSite::Pages Listing(std::vector<Hit> hits) {
    return [hits](const SiteSearch& search) -> std::optional<std::string> {
        std::vector<Hit> listed = hits;
        const std::vector<Hit> named = HitsOf(search, static_cast<int>(hits.size()));
        for (std::size_t i = 0; i < listed.size(); ++i) {
            listed[i].infoHash = named[i].infoHash;
        }
        return ResultPage(listed);
    };
}

class HitList : public ProgramInSession {
  protected:
    void Start(Platform platform, std::vector<Hit> hits) {
        hits_ = hits;
        site_.emplace(Listing(std::move(hits)));
        StartProgram(platform);
        if (HasFatalFailure()) {
            return;
        }
        const std::string empty = session_->Capture(InMain(kListArea));
        Click(kKeywordX, kKeywordY);
        session_->Type("Gold");
        session_->Keys("Return");
        ASSERT_TRUE(WaitFor([&] {
            return DifferingBytes(empty, session_->Capture(InMain(kListArea))) > 3000;
        })) << "no rows came; "
            << ProgramState();
    }

    // The info-hash of the n-th hit of the page (from 1).
    std::string Hash(int hit) const {
        return HitsOf({"Gold", 1}, static_cast<int>(hits_.size()))
            .at(static_cast<std::size_t>(hit - 1))
            .infoHash;
    }

    std::vector<Hit> hits_;
    std::optional<SessionSite> site_;
};

// How the user opens hits: a double click on the second, Enter on the second as the current
// row, Enter with every row selected.
enum class Opening { DoubleClick, Enter, EnterOnAll };

struct OpeningCase {
    const char* name;
    Opening opening;
    std::vector<int> opened;
};

void PrintTo(const OpeningCase& c, std::ostream* out) {
    *out << c.name;
}

class OpeningHits : public HitList,
                    public ::testing::WithParamInterface<std::tuple<Platform, OpeningCase>> {
  protected:
    void Open(Opening opening) {
        switch (opening) {
            case Opening::DoubleClick:
                DoubleClick(kFirstRowX, RowY(2));
                break;
            case Opening::Enter:
                Click(kFirstRowX, RowY(1));
                session_->Keys("Down Return");
                break;
            case Opening::EnterOnAll:
                Click(kFirstRowX, RowY(1));
                session_->Keys("ctrl+a Return");
                break;
        }
    }
};

TEST_P(OpeningHits, HandsTheSelectedHitsToTheDownloadTool) {
    const DesktopMagnetHandler handler(MagnetHandler::Recording);
    ASSERT_NO_FATAL_FAILURE(Start(std::get<0>(GetParam()), MakeHits(3)));
    const OpeningCase& opening = std::get<1>(GetParam());
    Open(opening.opening);
    const auto received = handler.AwaitStart(1);
    ASSERT_TRUE(received.has_value()) << "the handler was not started; " << ProgramState();
    std::vector<std::string> hashes;
    for (const std::string& uri : *received) {
        hashes.push_back(HashOfLink(uri));
    }
    std::vector<std::string> expected;
    for (const int hit : opening.opened) {
        expected.push_back(Hash(hit));
    }
    EXPECT_EQ(hashes, expected);
    CloseAndConfirm();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OpeningHits,
    ::testing::Combine(::testing::Values(Platform::X11, Platform::Wayland),
                       ::testing::Values(OpeningCase{"DoubleClick", Opening::DoubleClick, {2}},
                                         OpeningCase{"Enter", Opening::Enter, {2}},
                                         OpeningCase{
                                             "EnterOnAll", Opening::EnterOnAll, {1, 2, 3}})),
    [](const auto& test) {
        return std::string(PlatformName(std::get<0>(test.param))) + "_" +
               std::get<1>(test.param).name;
    });

class HitListOnEachPlatform : public HitList, public ::testing::WithParamInterface<Platform> {};

// With no handler for magnet links, the double click gets the menu item's note beside the
// pointer: its yellow, #fffbe6.
TEST_P(HitListOnEachPlatform, DoubleClickWithoutAHandlerSaysSoBesideThePointer) {
    const DesktopMagnetHandler none(MagnetHandler::None);
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), MakeHits(3)));
    DoubleClick(kFirstRowX, RowY(2));
    EXPECT_TRUE(WaitFor([&] {
        return CountColour(session_->Capture(InMain({kFirstRowX + 16, RowY(2) + 20, 30, 8})), 0xff,
                           0xfb, 0xe6) > 100;
    })) << "no note beside the pointer; "
        << ProgramState();
    CloseAndConfirm();
}

// "速度" by the site's words, fastest first on the first click; other texts after them, by
// their text.
TEST_P(HitListOnEachPlatform, SpeedSortsByTheSitesWordsFastestFirst) {
    const std::vector<std::string> speeds = {"一般", "极快", "未知", "慢",
                                             "快",   "较慢", "较快", "快速"};
    std::vector<Hit> hits = MakeHits(static_cast<int>(speeds.size()));
    for (std::size_t i = 0; i < hits.size(); ++i) {
        hits[i].speed = speeds[i];
    }
    ASSERT_NO_FATAL_FAILURE(Start(GetParam(), hits));
    Click(kSpeedCaptionX, kCaptionY);
    // 极快, 较快, 快, 一般, 慢; then 较慢 (jiao), 快速 (kuai), 未知 (wei).
    std::vector<std::string> expected;
    for (const int hit : {2, 7, 5, 1, 4, 6, 8, 3}) {
        expected.push_back(Hash(hit));
    }
    EXPECT_EQ(ListedHashes(hits_.size()), expected);
    CloseAndConfirm();
}

INSTANTIATE_TEST_SUITE_P(Platforms, HitListOnEachPlatform,
                         ::testing::Values(Platform::X11, Platform::Wayland),
                         [](const ::testing::TestParamInfo<Platform>& platform) {
                             return std::string(PlatformName(platform.param));
                         });

// Tooltips are windows of their own on X11, which the test can find and measure (a Wayland
// compositor lists no popup).
class NameTooltip : public HitList {
  protected:
    // The pointer off the window, and the tooltip gone.
    void PointerAway() {
        session_->MoveTo(0, 0);
        WaitFor([&] { return !session_->FindWindow(program_->pid(), "^$"); });
    }

    // The tooltip over the row's name, once it shows.
    std::optional<Geometry> TooltipOf(int row) {
        PointerAway();
        MoveTo(kFirstRowX, RowY(row));
        std::optional<Geometry> tip;
        WaitFor([&] {
            tip = session_->FindWindow(program_->pid(), "^$");
            return tip.has_value();
        });
        return tip;
    }
};

TEST_F(NameTooltip, ShowsTheSitesTextAsItIsWrappedOnTheScreen) {
    std::vector<Hit> hits = MakeHits(3);
    hits[0].name = "<b>tags</b> &amp; &lt;x&gt;";
    hits[1].name = "abcdefghijklmnopqrstuvwxyza";  // as many letters as the first has characters
    hits[2].name.clear();
    for (int i = 0; i < 200; ++i) {
        hits[2].name += "ABCDEFGHIJ";
    }
    ASSERT_NO_FATAL_FAILURE(Start(Platform::X11, hits));
    const auto marked = TooltipOf(1);
    const auto letters = TooltipOf(2);
    const auto wide = TooltipOf(3);
    ASSERT_TRUE(marked && letters && wide) << "no tooltip; " << ProgramState();
    // As rich text the first would show "tags & <x>", a third as wide as the letters.
    EXPECT_GT(marked->width * 10, letters->width * 7)
        << marked->width << " px wide, the letters " << letters->width;
    const Geometry screen = session_->Screen();
    EXPECT_GE(wide->x, screen.x);
    EXPECT_GE(wide->y, screen.y);
    EXPECT_LE(wide->x + wide->width, screen.x + screen.width);
    EXPECT_LE(wide->y + wide->height, screen.y + screen.height);
    EXPECT_LE(wide->width, 560) << "not wrapped to a readable width";
    EXPECT_GT(wide->height, 4 * letters->height) << "not wrapped";
    PointerAway();
    CloseAndConfirm();
}

}  // namespace
}  // namespace varnel::test
