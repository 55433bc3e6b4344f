// The program's result pattern over generated result pages: the hits it cuts out of a page and
// the rows made of them, in the result list's column order.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "search/page/result_page.h"
#include "tests/support/hostile_pages.h"
#include "tests/support/result_page.h"
#include "tests/support/result_row.h"
#include "tests/support/unhurried_limits.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"

namespace varnel::test {
namespace {

constexpr int kGroups = 7;

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// The page as the search holds it: percent-decoded and converted to GBK.
std::string DecodedPage(const std::string& utf8Page) {
    return UrlDecode(utf8Page, {.fromUtf8 = true});
}

// The program's pattern over the decoded page: every group of every hit as the hit holds it, and
// the page's rows in page order, however long the matching takes.
void ExpectHits(const std::string& page, const std::vector<Hit>& hits) {
    RegexMatcher matcher(UnhurriedLimits());
    ASSERT_TRUE(matcher.Create(ResultPattern(), page));
    ASSERT_EQ(matcher.MatchCount(), static_cast<std::int32_t>(hits.size()));
    ASSERT_EQ(matcher.SubmatchCount(), kGroups);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        for (int g = 1; g <= kGroups; ++g) {
            EXPECT_EQ(matcher.SubmatchText(static_cast<std::int32_t>(i + 1), g),
                      Gbk(hits[i].Group(g)))
                << "hit " << i + 1 << ", group " << g;
        }
    }
    const std::vector<ResultRow> rows = ParseResultPage(matcher, page);
    ASSERT_EQ(rows.size(), hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(rows[i], RowOf(hits[i])) << "row " << i + 1;
    }
}

// The pattern as the result page's description gives it: six lines, each exactly as it stands
// between its quotes there, joined by single line feeds. This is the one copy of the pattern
// outside the program.
TEST(ResultPattern, IsTheSixLinesOfItsDescriptionJoinedByLineFeeds) {
    const std::vector<std::string> lines = {
        "",
        R"x(<p class="m-meta">)x",
        R"x([\s|\S]*?: (.*?)&nbsp;&nbsp;[\s|\S]*?: (.*?)&nbsp;&nbsp;)x",
        R"x([\s|\S]*?: (.*?)&nbsp;&nbsp;)x",
        R"x([\s|\S]*?: (.*?)&nbsp;&nbsp;[\s|\S]*?: <span style="color: green; font-weight:bold;">(.*?)</span> &nbsp;&nbsp;)x",
        R"x(<a href=\x22(.*?)\x22 alt=\x22.*?(\s\S.*?)\x22>[\s|\S]*?)x",
    };
    std::string oracle = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        oracle += "\n" + lines[i];
    }
    EXPECT_EQ(ResultPattern(), oracle);
}

TEST(ResultPattern, CutsThreeHitsOutOfAPageInPageOrder) {
    const std::vector<Hit> hits = MakeHits(3);
    ExpectHits(DecodedPage(ResultPage(hits)), hits);
}

TEST(ResultPattern, TheMagnetLinkKeepsEntitiesAndShowsTheDecodedName) {
    Hit hit = MakeHit(1);
    hit.name = "經典電影 精選輯";
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(ResultPattern(), DecodedPage(ResultPage({hit}))));
    ASSERT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.SubmatchText(1, 6),
              Gbk("magnet:?xt=urn:btih:" + hit.infoHash + "&amp;dn=經典電影 精選輯"));
    EXPECT_EQ(matcher.SubmatchText(1, 7), Gbk(" 經典電影 精選輯"));
}

TEST(ResultPattern, NameSkipsTheOpeningWordOrKeepsALeadingBlank) {
    const Hit hit = MakeHit(0);
    struct Case {
        std::string alt;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"Download Some Title", " Some Title"},
        {" Title words", " Title words"},
        {"下载\t流浪地球", "\t流浪地球"},
    };
    for (const Case& c : cases) {
        std::string page = ResultPage({hit});
        page = ReplaceAll(page, "alt=\"下载 " + hit.name + "\"", "alt=\"" + c.alt + "\"");
        RegexMatcher matcher;
        ASSERT_TRUE(matcher.Create(ResultPattern(), DecodedPage(page)));
        ASSERT_EQ(matcher.MatchCount(), 1) << c.alt;
        EXPECT_EQ(matcher.SubmatchText(1, 7), Gbk(c.name)) << c.alt;
    }
}

TEST(ResultPattern, MatchesUpperCaseMarkup) {
    const std::vector<Hit> hits = MakeHits(3);
    std::string page = ResultPage(hits);
    page = ReplaceAll(page, "<p class=\"m-meta\">", "<P CLASS=\"M-META\">");
    page = ReplaceAll(page, "<span style=\"color: green; font-weight:bold;\">",
                      "<SPAN STYLE=\"COLOR: GREEN; FONT-WEIGHT:BOLD;\">");
    page = ReplaceAll(page, "</span> &nbsp;&nbsp;", "</SPAN> &NBSP;&NBSP;");
    page = ReplaceAll(page, "<a href=", "<A HREF=");
    ExpectHits(DecodedPage(page), hits);
}

TEST(ResultPattern, FindsNothingInAPageWithCrLfLineEnds) {
    const std::string page = ReplaceAll(ResultPage(MakeHits(3)), "\n", "\r\n");
    RegexMatcher matcher;
    EXPECT_TRUE(matcher.Create(ResultPattern(), DecodedPage(page)));
    EXPECT_EQ(matcher.MatchCount(), 0);
}

TEST(ResultPattern, FindsNothingInAnEmptyPageOrAnotherLayout) {
    RegexMatcher matcher;
    EXPECT_TRUE(matcher.Create(ResultPattern(), ""));
    EXPECT_EQ(matcher.MatchCount(), 0);
    EXPECT_TRUE(
        matcher.Create(ResultPattern(), Gbk("<html><body><h1>404 页面不存在</h1></body></html>")));
    EXPECT_EQ(matcher.MatchCount(), 0);
    EXPECT_TRUE(ParseResultPage(matcher, "").empty());
}

TEST(ResultRowOf, AMatchOutOfRangeGivesEmptyCells) {
    RegexMatcher matcher;
    ASSERT_EQ(FindResults(matcher, DecodedPage(ResultPage(MakeHits(2)))), 2);
    EXPECT_EQ(ResultRowOf(matcher, 0), ResultRow{});
    EXPECT_EQ(ResultRowOf(matcher, 3), ResultRow{});
    EXPECT_NE(ResultRowOf(matcher, 2), ResultRow{});
}

TEST(ResultPattern, CutsEveryHitOutOfALargePage) {
    const std::vector<Hit> hits = MakeHits(2500);
    ExpectHits(DecodedPage(ResultPage(hits)), hits);
}

TEST(ResultPattern, AHitWithLongCellsIsNotGivenUp) {
    // Far beyond what a site shows: a name of a thousand characters, a link carrying a thousand
    // characters of trackers, cells of a hundred.
    Hit hit = MakeHit(4);
    hit.name.clear();
    for (int i = 0; i < 100; ++i) {
        hit.name += "星河远航 Silver";
    }
    hit.infoHash += "&amp;tr=";
    hit.infoHash += std::string(1000, 't');
    hit.addedTime = hit.fileCount = hit.fileSize = hit.popularity = std::string(100, 'c');
    hit.speed = std::string(100, 's');
    const std::vector<Hit> hits = {MakeHit(0), hit, MakeHit(1)};
    ExpectHits(DecodedPage(ResultPage(hits)), hits);
}

// A hit whose fields hold far more text than an attempt of the ordinary step limit covers is
// found all the same, up to a megabyte of text in its fields, between two ordinary hits.
struct LongFieldCase {
    const char* name;
    void (*lengthen)(Hit&);
};

class LongFields : public ::testing::TestWithParam<LongFieldCase> {};

// `count` characters of Chinese text.
std::string ChineseText(std::size_t count) {
    const std::string characters = "星河远航經典電影精選輯";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += characters.substr(3 * (i % 11), 3);
    }
    return text;
}

// A list of trackers of at least `bytes` characters, as a magnet link carries it.
std::string Trackers(std::size_t bytes) {
    std::string trackers;
    for (int i = 1; trackers.size() < bytes; ++i) {
        trackers += "&amp;tr=udp://tracker" + std::to_string(i) + ".example.net:6969/announce";
    }
    return trackers;
}

TEST_P(LongFields, TheHitIsListed) {
    Hit hit = MakeHit(4);
    GetParam().lengthen(hit);
    const std::vector<Hit> hits = {MakeHit(0), hit, MakeHit(1)};
    ExpectHits(DecodedPage(ResultPage(hits)), hits);
}

INSTANTIATE_TEST_SUITE_P(
    Hits, LongFields,
    ::testing::Values(
        LongFieldCase{"NameOf5000ChineseCharacters", [](Hit& h) { h.name = ChineseText(5'000); }},
        LongFieldCase{"NameOf5000Letters", [](Hit& h) { h.name = std::string(5'000, 'n'); }},
        LongFieldCase{"LinkWith5000CharactersOfTrackers",
                      [](Hit& h) { h.linkTail = Trackers(5'000); }},
        LongFieldCase{"SizeOf5000Characters",
                      [](Hit& h) { h.fileSize += std::string(5'000, 's'); }},
        // The name stands in the link and in the name cell: a megabyte in the two.
        LongFieldCase{"NameOfHalfAMegabyteOfLetters",
                      [](Hit& h) { h.name = std::string(512u << 10, 'n'); }},
        LongFieldCase{"NameOfAQuarterMillionChineseCharacters",
                      [](Hit& h) { h.name = ChineseText(256u << 10); }},
        LongFieldCase{"LinkWithAMegabyteOfTrackers",
                      [](Hit& h) { h.linkTail = Trackers(1u << 20); }},
        LongFieldCase{"AMegabyteSpreadOverEveryField",
                      [](Hit& h) {
                          const std::string seventh(150u << 10, 'f');
                          h.addedTime += seventh;
                          h.fileCount += seventh;
                          h.fileSize += seventh;
                          h.popularity += seventh;
                          h.speed += seventh;
                          h.name = std::string(75u << 10, 'n');
                          h.linkTail = Trackers(75u << 10);
                      }}),
    [](const auto& test) { return std::string(test.param.name); });

// The page of 130,218 hits that once came out in part: every hit is listed, the costly ones and
// the one whose name passes the ordinary step limit included. The page's time bound is the
// benchmarks' matter (text_bench); here it is out of the way, so that the test shows what the
// step limits keep on any machine.
TEST(ResultPattern, ListsEveryHitOfTheLargePage) {
    const std::string page = DecodedPage(LargePageHtml());
    RegexMatcher matcher(RegexLimits{.totalTime = std::chrono::hours(1)});
    ASSERT_EQ(FindResults(matcher, page), kLargePageHits);
    for (int index = 0; index < kLargePageHits; ++index) {
        const ResultRow row = ResultRowOf(matcher, index + 1);
        if (row != RowOf(LargePageHit(index))) {
            ASSERT_EQ(row, RowOf(LargePageHit(index))) << "hit " << index + 1;
        }
    }
}

TEST(ResultPattern, APageWithoutTheClosingPiecesEndsWithoutAHang) {
    // Hit headers whose remaining lines never come: every search runs to the end of the page.
    std::string page;
    for (int i = 0; i < 2000; ++i) {
        page += "\n<p class=\"m-meta\">\n<span>a: 1&nbsp;&nbsp;b: 2&nbsp;&nbsp;\n";
    }
    RegexMatcher matcher;
    EXPECT_TRUE(matcher.Create(ResultPattern(), page));
    EXPECT_EQ(matcher.MatchCount(), 0);
}

}  // namespace
}  // namespace varnel::test
