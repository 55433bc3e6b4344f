// A search in the real program against the demo site on the program's built-in address: a
// keyword typed into the box, "搜索" pressed (or Enter), and rows arriving in the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "search/page/cell_order.h"
#include "search/page/result_page.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"

namespace varnel::test {
namespace {

constexpr int kSearchX = 258 + 30;
constexpr int kSearchY = 40 + 13;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class Search : public ProgramOnTheDemoAddress {
  protected:
    void SetUp() override {
        ProgramOnTheDemoAddress::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The test reads the program's request from the log of a demo site of its own.
        AssertPortFree("starts its own demo site there to see the request the program sends");
        if (HasFatalFailure()) {
            return;
        }
        log_ = std::filesystem::temp_directory_path() /
               ("varnel-e2e-demo-" + std::to_string(getpid()) + ".log");
        demoSite_.emplace(
            std::vector<std::string>{"/usr/bin/env", "python3",
                                     VARNEL_SOURCE_DIR "/tools/demo-site/demo_site.py", "--port",
                                     std::to_string(kDemoPort), "--verbose"},
            VARNEL_SOURCE_DIR, log_.string());
        const bool readyOrEnded = WaitFor([&] {
            return ReadFile(log_).find("demo site on") != std::string::npos ||
                   !demoSite_->Running();
        });
        ASSERT_TRUE(readyOrEnded && demoSite_->Running())
            << "the demo site is not ready: " << ReadFile(log_);
    }

    void TearDown() override {
        ProgramOnTheDemoAddress::TearDown();
        if (demoSite_) {
            demoSite_->Stop();
            std::filesystem::remove(log_);
        }
    }

    // Whether the demo site was asked for this path.
    bool SiteWasAskedFor(const std::string& path) {
        return ReadFile(log_).find("\"GET " + path + " HTTP/1.1\"") != std::string::npos;
    }

    std::optional<ChildProcess> demoSite_;
    std::filesystem::path log_;
};

struct Trigger {
    const char* name;
    bool pressEnter;  // Enter in the keyword box instead of a click on "搜索"
};

class SearchFrom : public Search, public ::testing::WithParamInterface<Trigger> {};

TEST_P(SearchFrom, RowsOfTheKeywordArriveInTheList) {
    Start();
    TypeKeyword("Silver");
    const std::string before = FirstRowBand();
    ASSERT_EQ(before.size(),
              static_cast<std::size_t>(kFirstRowBand.width * kFirstRowBand.height * 3));
    if (GetParam().pressEnter) {
        PressKeys(window_, "Return");
    } else {
        ClickInWindow(window_, kSearchX, kSearchY);
    }
    EXPECT_TRUE(WaitForRows(before)) << "no rows arrived";
    EXPECT_TRUE(SiteWasAskedFor("/?s=%53%69%6C%76%65%72&p=1")) << ReadFile(log_);
    EXPECT_TRUE(MapsLibrary(program_->pid(), "libcurl.so")) << "the request went without libcurl";
    CloseAndConfirm();
}

// --- the result list of the real program: sorting, several rows, the keyboard
// ---------------------

// The result list's captions lie above the first row; below them, its rows.
constexpr int kCaptionY = 70 + 12;
constexpr int kFileSizeCaptionX = 4 + 136 + 90 + 50 + 35;
inline const Geometry kRowsArea{kListArea.x, kFirstRowBand.y, kListArea.width,
                                kListArea.y + kListArea.height - kFirstRowBand.y};

// The rows of a result page as the program lists them, in the site's order.
std::vector<ResultRow> SiteRows(const std::string& address) {
    const std::string page = ShellBytes(
        "python3 -c 'import sys, urllib.request; "
        "sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())' " +
        Quoted(address));
    RegexMatcher matcher;
    return ParseResultPage(matcher, UrlDecode(page, {.fromUtf8 = true}));
}

std::string Utf8Link(const ResultRow& row) {
    return GbkToUtf8(row.magnetLink);
}

class ResultList : public Search {
  protected:
    // Searches for the keyword and waits for the rows; the site's rows of page 1.
    std::vector<ResultRow> SiteRowsOfASearchFor(const std::string& keyword) {
        EXPECT_TRUE(SearchFor(keyword)) << "no rows arrived";
        return SiteRows(kDemoAddress + "/?s=" + keyword + "&p=1");
    }

    // Waits for the clipboard to hold something other than `before`.
    std::string ClipboardAfter(const std::string& before) {
        std::string text;
        WaitFor([&] { return (text = ClipboardText()) != before; });
        return text;
    }

    // The clipboard's text after "复制下载地址", the second item of the menu.
    std::string CopiedFrom(const std::optional<std::string>& menu) {
        EXPECT_TRUE(menu.has_value()) << "no menu opened";
        if (!menu) {
            return "";
        }
        EXPECT_TRUE(ChooseFromMenu(*menu, "Down Down Return"));
        return ClipboardAfter("before");
    }
};

TEST_F(ResultList, ACaptionClickSortsAndTheRowMenuCopiesAndPlaysTheRowPicked) {
    Start();
    const std::vector<ResultRow> rows = SiteRowsOfASearchFor("Silver");
    ASSERT_GE(rows.size(), 3U);
    const auto smallest =
        std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return SizeOrder(a.fileSize).value_or(1e30) < SizeOrder(b.fileSize).value_or(1e30);
        });
    ASSERT_NE(smallest, rows.begin()) << "the site's first row is the smallest already";
    const std::string unsorted = CaptureArea(window_, kRowsArea);
    ClickInWindow(window_, kFileSizeCaptionX, kCaptionY);  // "文件大小", smallest first
    // The smallest row comes first: the rows are painted in their new order.
    EXPECT_TRUE(WaitFor([&] {
        return DifferingBytes(unsorted, CaptureArea(window_, kRowsArea)) > 1000;
    })) << "the rows kept their order";

    ASSERT_TRUE(SetClipboardText("before"));
    EXPECT_EQ(CopiedFrom(OpenRowMenu(1)), Utf8Link(*smallest));

    // "在线播放视频", the menu's first item, plays the same row: the player's title names it.
    const auto menu = OpenRowMenu(1);
    ASSERT_TRUE(menu.has_value()) << "no menu opened";
    EXPECT_TRUE(ChooseFromMenu(*menu, "Down Return"));
    const auto player = WaitForPlayer();
    ASSERT_TRUE(player.has_value()) << "the player did not open; " << ProgramState();
    EXPECT_EQ(Shell("xdotool getwindowname " + *player), "正在播放：" + GbkToUtf8(smallest->name));
    ClickCloseButtonOf(*player);
    const std::string playerBox = WaitForBox();
    ASSERT_FALSE(playerBox.empty());
    PressKeys(playerBox, "Return");
    ASSERT_TRUE(WaitForWindowGone(program_->pid(), kPlayerTitle));
    CloseAndConfirm();
}

TEST_F(ResultList, CtrlClicksSelectSeveralRowsAndCtrlCTheMenuKeyAndShiftF10CopyTheirLinks) {
    Start();
    const std::vector<ResultRow> rows = SiteRowsOfASearchFor("Silver");
    ASSERT_GE(rows.size(), 3U);
    const std::string both = Utf8Link(rows[0]) + "\n" + Utf8Link(rows[2]);
    ClickInWindow(window_, kFirstRowX, RowY(1));
    ClickInWindow(window_, kFirstRowX, RowY(3), 1, "ctrl");

    ASSERT_TRUE(SetClipboardText("before"));
    PressKeys(window_, "ctrl+c");
    EXPECT_EQ(ClipboardAfter("before"), both);

    for (const char* key : {"Menu", "shift+F10"}) {
        ASSERT_TRUE(SetClipboardText("before"));
        EXPECT_EQ(CopiedFrom(OpenMenu([&] { PressKeys(window_, key); })), both) << key;
    }

    // A right-click outside the selection selects that row alone, and copies its link only.
    ASSERT_TRUE(SetClipboardText("before"));
    EXPECT_EQ(CopiedFrom(OpenRowMenu(2)), Utf8Link(rows[1]));
    CloseAndConfirm();
}

INSTANTIATE_TEST_SUITE_P(Triggers, SearchFrom,
                         ::testing::Values(Trigger{"SearchButton", false},
                                           Trigger{"EnterInKeywordBox", true}),
                         [](const ::testing::TestParamInfo<Trigger>& trigger) {
                             return std::string(trigger.param.name);
                         });

}  // namespace
}  // namespace varnel::test
