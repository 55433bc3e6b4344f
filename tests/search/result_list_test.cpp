#include "search/result_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "text/regex_matcher.h"

namespace varnel::test {
namespace {

TEST(ResultPattern, HasSevenGroups) {
    RegexMatcher matcher;
    matcher.Create(ResultPattern(), Gbk(PageHtml({SiteHit{}})));
    ASSERT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.SubmatchCount(), 7);
}

class FillResultListTest : public ::testing::Test {
  protected:
    std::int32_t Fill(const std::string& pageUtf8) {
        return FillResultList(matcher_, Gbk(pageUtf8), controls_.resultList);
    }
    int RowCount() const { return ui::GetListRowCount(controls_.resultList); }
    ResultRow Row(int row) const { return ListRow(controls_.resultList, row); }

    SearchControls controls_ = BuildSearchWindow();
    RegexMatcher matcher_;
};

TEST_F(FillResultListTest, ThreeHitsGiveThreeRowsInPageOrderWithExactCells) {
    const std::vector<SiteHit> hits = {
        {"2021-01-02", "1", "700.0 MB", "9", "慢", "magnet:?xt=urn:btih:aaa", "下载 First"},
        {"2022-02-03", "12", "2.5 GB", "2048", "快", "magnet:?xt=urn:btih:bbb", "下载 第二 Two"},
        {"2023-03-04", "4", "13.0 GB", "6001", "极快", "magnet:?xt=urn:btih:ccc", "下载 三 3"},
    };
    EXPECT_EQ(Fill(PageHtml(hits)), 3);
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Row(1), ExpectedRow(hits[0], " First"));
    EXPECT_EQ(Row(2), ExpectedRow(hits[1], " 第二 Two"));
    EXPECT_EQ(Row(3), ExpectedRow(hits[2], " 三 3"));
}

TEST_F(FillResultListTest, RowsGoAfterThoseAlreadyInTheList) {
    ui::AddListRow(controls_.resultList, "kept");
    EXPECT_EQ(Fill(PageHtml({SiteHit{}})), 1);
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(ui::GetListCellText(controls_.resultList, 1, 1), "kept");
    EXPECT_EQ(Row(2).name, Gbk(" 星河远航 Silver Tide 1080p"));
}

struct AltCase {
    const char* alt;
    const char* name;
};

void PrintTo(const AltCase& c, std::ostream* out) {
    *out << "alt=\"" << c.alt << '"';
}

class NameFromAltText : public FillResultListTest, public ::testing::WithParamInterface<AltCase> {};

TEST_P(NameFromAltText, IsTheTextFromTheFirstBlankBeforeAVisibleCharacter) {
    SiteHit hit;
    hit.alt = GetParam().alt;
    ASSERT_EQ(Fill(PageHtml({hit})), 1);
    EXPECT_EQ(Row(1).name, Gbk(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameFromAltText,
    ::testing::Values(AltCase{"下载 Title", " Title"}, AltCase{" Title words", " Title words"},
                      AltCase{"下载  two blanks", " two blanks"},
                      AltCase{"下载 名字 with \"quote\" inside", " 名字 with \"quote\" inside"},
                      AltCase{"下载\nNext line", "\nNext line"}));

TEST_F(FillResultListTest, CellsKeepEntitiesAndTagsAsTheyStand) {
    SiteHit hit;
    hit.href = "magnet:?xt=urn:btih:abc&amp;dn=x";
    hit.popularity = "<b>77</b>";
    hit.fileSize = " 1 GB ";
    ASSERT_EQ(Fill(PageHtml({hit})), 1);
    EXPECT_EQ(Row(1), ExpectedRow(hit, " 星河远航 Silver Tide 1080p"));
}

TEST_F(FillResultListTest, UpperCaseMarkupStillMatches) {
    std::string page = PageHtml({SiteHit{}, SiteHit{}});
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"<p class=\"m-meta\">", "<P CLASS=\"M-META\">"},
             {"<span style=\"color: green; font-weight:bold;\">",
              "<SPAN STYLE=\"COLOR: GREEN; FONT-WEIGHT:BOLD;\">"},
             {"&nbsp;", "&NBSP;"},
             {"<a href=", "<A HREF="}}) {
        for (std::size_t at = page.find(from); at != std::string::npos;
             at = page.find(from, at + to.size())) {
            page.replace(at, from.size(), to);
        }
    }
    EXPECT_EQ(Fill(page), 2);
    EXPECT_EQ(RowCount(), 2);
}

TEST_F(FillResultListTest, CrLfPageGivesNoRows) {
    std::string page;
    for (const char c : PageHtml({SiteHit{}, SiteHit{}})) {
        page += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(Fill(page), 0);
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(FillResultListTest, PagesWithoutHitsGiveNoRows) {
    for (const std::string& page :
         {std::string(), PageHtml({}), std::string("<p class=\"m-meta\">\nbroken: x\n</p>")}) {
        EXPECT_EQ(Fill(page), 0);
        EXPECT_EQ(RowCount(), 0);
    }
}

// Paragraphs that open a hit and never complete it make the engine search far; it gives up on
// them without losing the hit before them.
TEST_F(FillResultListTest, HitsBeforeAStretchOfUnfinishedHitsAreKept) {
    std::string page = HitHtml(SiteHit{});
    while (page.size() < 1024 * 1024) {
        page +=
            "<p class=\"m-meta\">\n添加时间: 2024-01-01&nbsp;&nbsp;文件数: 1&nbsp;&nbsp;\n"
            "文件大小: 1 GB&nbsp;&nbsp;\n热度: 5&nbsp;&nbsp;速度: <b>慢</b>\n</p>\n";
    }
    EXPECT_GE(Fill(page), 1);
    ASSERT_GE(RowCount(), 1);
    EXPECT_EQ(Row(1), ExpectedRow(SiteHit{}, " 星河远航 Silver Tide 1080p"));
}

}  // namespace
}  // namespace varnel::test
