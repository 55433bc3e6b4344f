// The result pattern over generated result pages: the way the search cuts hits out of a page.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/text/result_page.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"

namespace varnel::test {
namespace {

// Capture groups read from each match. They are numbered from 1 to 7, and Hit::Group is asked for
// the same numbers.
constexpr int kGroups = 7;

// Replaces from left to right and resumes behind the text just inserted, so a replacement may
// contain what is searched for: turning "\n" into "\r\n" ends instead of finding the same line
// feed again. An empty search text must not be passed, because it is found at each position and
// the text would keep growing.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// The page as the search holds it: percent-decoded and converted to GBK.
std::string DecodedPage(const std::string& utf8Page) {
    return UrlDecode(utf8Page, true);
}

// The expected hits are UTF-8 while the matcher returns GBK, so each expected group goes through
// Gbk first. The matcher counts matches from 1, so hits[0] is compared with match 1. The two
// ASSERT lines leave this function early when the counts differ, which spares a long list of
// follow-up failures.
void ExpectHits(const RegexMatcher& matcher, const std::vector<Hit>& hits) {
    ASSERT_EQ(matcher.MatchCount(), static_cast<std::int32_t>(hits.size()));
    ASSERT_EQ(matcher.SubmatchCount(), kGroups);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        for (int g = 1; g <= kGroups; ++g) {
            EXPECT_EQ(matcher.SubmatchText(static_cast<std::int32_t>(i + 1), g),
                      Gbk(hits[i].Group(g)))
                << "hit " << i + 1 << ", group " << g;
        }
    }
}

TEST(ResultPattern, IsTheSixLinesJoinedByLineFeeds) {
    const std::string pattern = ResultPattern();
    EXPECT_EQ(pattern.size(), 273u);
    EXPECT_EQ(pattern.front(), '\n');
    EXPECT_NE(pattern.back(), '\n');
    // Five line feeds separate six lines. One of them is the first character, so the first of the
    // six lines is empty and a match has to begin at a line end of the page.
    EXPECT_EQ(std::count(pattern.begin(), pattern.end(), '\n'), 5);
}

TEST(ResultPattern, CutsThreeHitsOutOfAPageInPageOrder) {
    const std::vector<Hit> hits = MakeHits(3);
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(ResultPattern(), DecodedPage(ResultPage(hits))));
    ExpectHits(matcher, hits);
}

TEST(ResultPattern, TheMagnetLinkKeepsEntitiesAndShowsTheDecodedName) {
    Hit hit = MakeHit(1);
    hit.name = "經典電影 精選輯";
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(ResultPattern(), DecodedPage(ResultPage({hit}))));
    ASSERT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.SubmatchText(1, 6),
              Gbk("magnet:?xt=urn:btih:" + hit.infoHash + "&amp;dn=經典電影 精選輯"));
    // The alt text is the word 下载, a blank and the name. The pattern drops the word but not the
    // blank, which is why group 7 starts with one.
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
        // The search text must equal what ResultPage writes, byte for byte. Otherwise nothing is
        // replaced and the case runs on the generated name.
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
    // Only markup is turned to upper case, so the original hits still serve as the expected
    // values. The matcher gets no options here, which makes this a check of its default case
    // handling.
    page = ReplaceAll(page, "<p class=\"m-meta\">", "<P CLASS=\"M-META\">");
    page = ReplaceAll(page, "<span style=\"color: green; font-weight:bold;\">",
                      "<SPAN STYLE=\"COLOR: GREEN; FONT-WEIGHT:BOLD;\">");
    page = ReplaceAll(page, "</span> &nbsp;&nbsp;", "</SPAN> &NBSP;&NBSP;");
    page = ReplaceAll(page, "<a href=", "<A HREF=");
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(ResultPattern(), DecodedPage(page)));
    ExpectHits(matcher, hits);
}

TEST(ResultPattern, FindsNothingInAPageWithCrLfLineEnds) {
    const std::string page = ReplaceAll(ResultPage(MakeHits(3)), "\n", "\r\n");
    RegexMatcher matcher;
    // Finding nothing is not an error: Create still returns true, and only the match count tells
    // that the page held no hits.
    EXPECT_TRUE(matcher.Create(ResultPattern(), DecodedPage(page)));
    EXPECT_EQ(matcher.MatchCount(), 0);
}

TEST(ResultPattern, FindsNothingInAnEmptyPageOrAnotherLayout) {
    RegexMatcher matcher;
    EXPECT_TRUE(matcher.Create(ResultPattern(), ""));
    EXPECT_EQ(matcher.MatchCount(), 0);
    // The same matcher is created a second time, so this also covers reuse after an empty subject.
    EXPECT_TRUE(
        matcher.Create(ResultPattern(), Gbk("<html><body><h1>404 页面不存在</h1></body></html>")));
    EXPECT_EQ(matcher.MatchCount(), 0);
}

TEST(ResultPattern, CutsEveryHitOutOfALargePage) {
    const std::vector<Hit> hits = MakeHits(2500);
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(ResultPattern(), DecodedPage(ResultPage(hits))));
    ExpectHits(matcher, hits);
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
