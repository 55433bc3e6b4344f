// A search in the real program against the demo site on the program's built-in address: a
// keyword typed into the box, "搜索" pressed (or Enter), and rows arriving in the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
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

// Bytes that differ between two pictures of the same area.
int DifferingBytes(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return static_cast<int>(std::max(a.size(), b.size()));
    }
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        count += a[i] != b[i];
    }
    return count;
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
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (ReadFile(log_).find("demo site on") == std::string::npos) {
            ASSERT_TRUE(demoSite_->Running()) << ReadFile(log_);
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the demo site is not ready";
            std::this_thread::sleep_for(50ms);
        }
    }

    void TearDown() override {
        ProgramOnTheDemoAddress::TearDown();
        if (demoSite_) {
            demoSite_->Stop();
            std::filesystem::remove(log_);
        }
    }

    void TypeKeyword(const std::string& keyword) {
        ClickInWindow(window_, kKeywordX, kKeywordY);
        TypeText(window_, keyword);
    }

    // Waits until the list area looks different from `before`; how many bytes differ then.
    int WaitForListChange(const std::string& before) {
        int differing = 0;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (differing == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
            differing = DifferingBytes(before, CaptureArea(window_, kListArea));
        }
        return differing;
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
    const std::string before = CaptureArea(window_, kListArea);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kListArea.width * kListArea.height * 3));
    if (GetParam().pressEnter) {
        PressKeys(window_, "Return");
    } else {
        ClickInWindow(window_, kSearchX, kSearchY);
    }
    // Rows of text cover a good part of the list, not a pixel or two of a focus frame.
    EXPECT_GT(WaitForListChange(before), 3000);
    EXPECT_TRUE(SiteWasAskedFor("/?s=%53%69%6C%76%65%72&p=1")) << ReadFile(log_);
    EXPECT_TRUE(MapsLibrary(program_->pid(), "libcurl.so")) << "the request went without libcurl";
    CloseAndConfirm();
}

// --- the result list of the real program: sorting, several rows, the keyboard
// ---------------------

// The result list's rows are 20 px apart; its captions lie above the first row.
constexpr int kRowPitch = 20;
constexpr int kCaptionY = 70 + 12;
constexpr int kFileSizeCaptionX = 4 + 136 + 90 + 50 + 35;

int RowY(int row) {
    return kFirstRowY + (row - 1) * kRowPitch;
}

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
    std::vector<ResultRow> SearchFor(const std::string& keyword) {
        TypeKeyword(keyword);
        const std::string before = CaptureArea(window_, kListArea);
        PressKeys(window_, "Return");
        EXPECT_GT(WaitForListChange(before), 3000);
        std::this_thread::sleep_for(300ms);
        return SiteRows(kDemoAddress + "/?s=" + keyword + "&p=1");
    }

    // Waits for the clipboard to hold something other than `before`.
    std::string ClipboardAfter(const std::string& before) {
        std::string text = ClipboardText();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (text == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            text = ClipboardText();
        }
        return text;
    }

    // With the row menu open, its second item, "复制下载地址".
    void ChooseCopy() {
        std::this_thread::sleep_for(300ms);
        PressKeysAsTheyAre("Down Down Return");
    }
};

TEST_F(ResultList, ACaptionClickSortsAndTheRowMenuCopiesAndPlaysTheRowPicked) {
    Start();
    const std::vector<ResultRow> rows = SearchFor("Silver");
    ASSERT_GE(rows.size(), 3U);
    ClickInWindow(window_, kFileSizeCaptionX, kCaptionY);  // "文件大小", smallest first
    std::this_thread::sleep_for(300ms);
    const auto smallest =
        std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return SizeOrder(a.fileSize).value_or(1e30) < SizeOrder(b.fileSize).value_or(1e30);
        });
    ASSERT_NE(smallest, rows.begin()) << "the site's first row is the smallest already";

    SetClipboardText("before");
    ClickInWindow(window_, kFirstRowX, RowY(1), 3, {});
    ChooseCopy();
    EXPECT_EQ(ClipboardAfter("before"), Utf8Link(*smallest));

    // "在线播放视频", the menu's first item, plays the same row: the player's title names it.
    ClickInWindow(window_, kFirstRowX, RowY(1), 3, {});
    std::this_thread::sleep_for(300ms);
    PressKeysAsTheyAre("Down Return");
    ASSERT_TRUE(FindWindow(program_->pid(), kPlayerTitle, 30s).has_value())
        << "the player did not open";
    // Past its opening effect, with its page under way; the web view may make its window anew.
    std::this_thread::sleep_for(1s);
    const auto player = FindWindow(program_->pid(), kPlayerTitle, 5s);
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(Shell("xdotool getwindowname " + *player), "正在播放：" + GbkToUtf8(smallest->name));
    const Geometry geometry = WindowGeometry(*player);
    ClickInWindow(*player, geometry.width - kCloseFromRight, kCloseFromTop);
    const std::string playerBox = WaitForBox();
    ASSERT_FALSE(playerBox.empty());
    PressKeys(playerBox, "Return");
    ASSERT_TRUE(WaitForWindowGone(program_->pid(), kPlayerTitle));
    CloseAndConfirm();
}

TEST_F(ResultList, CtrlClicksSelectSeveralRowsAndCtrlCTheMenuKeyAndShiftF10CopyTheirLinks) {
    Start();
    const std::vector<ResultRow> rows = SearchFor("Silver");
    ASSERT_GE(rows.size(), 3U);
    const std::string both = Utf8Link(rows[0]) + "\n" + Utf8Link(rows[2]);
    ClickInWindow(window_, kFirstRowX, RowY(1));
    ClickInWindow(window_, kFirstRowX, RowY(3), 1, "ctrl");

    SetClipboardText("before");
    PressKeys(window_, "ctrl+c");
    EXPECT_EQ(ClipboardAfter("before"), both);

    for (const char* key : {"Menu", "shift+F10"}) {
        SetClipboardText("before");
        PressKeys(window_, key);
        ChooseCopy();
        EXPECT_EQ(ClipboardAfter("before"), both) << key;
    }

    // A right-click outside the selection selects that row alone, and copies its link only.
    SetClipboardText("before");
    ClickInWindow(window_, kFirstRowX, RowY(2), 3, {});
    ChooseCopy();
    EXPECT_EQ(ClipboardAfter("before"), Utf8Link(rows[1]));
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
