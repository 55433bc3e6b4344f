/*
 * Generated result pages go through FillResultList into the list of a search window, and the cells
 * are read back and compared. A page is written as UTF-8, turned into GBK, cut into hits by the
 * matcher and appended as rows, so expected texts are turned into GBK too. A test has one window
 * and one matcher for its whole run; a second fill adds to the rows already there unless the test
 * clears them first. Rows and columns count from 1. Besides plain filling, the tests cover pages
 * that give no rows, a fill stopped halfway and sorting by column.
 */
#include "search/result_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "tests/support/window_input.h"
#include "text/regex_matcher.h"
#include "ui/qt_bridge.h"

namespace varnel::test {
namespace {

TEST(ResultPattern, HasSevenGroups) {
    RegexMatcher matcher;
    matcher.Create(ResultPattern(), Gbk(PageHtml({SiteHit{}})));
    ASSERT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.SubmatchCount(), 7);
}

// googletest builds this fixture anew for each test, so no rows or matches carry over from one
// test to the next. Within a test the matcher is reused from fill to fill.
class FillResultListTest : public ::testing::Test {
  protected:
    // Converts the page to GBK without percent-decoding it, so a %XX in a link would reach the
    // cell as it stands. The result is the number of rows this call added, not the length of the
    // list.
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
    // The name is passed apart from the hit because the cell is not the whole alt text: "下载 First"
    // becomes " First", with its leading blank.
    EXPECT_EQ(Row(1), ExpectedRow(hits[0], " First"));
    EXPECT_EQ(Row(2), ExpectedRow(hits[1], " 第二 Two"));
    EXPECT_EQ(Row(3), ExpectedRow(hits[2], " 三 3"));
}

// Filling appends and does not clear: the row put in by hand stays row 1 and the hit becomes row
// 2, while the returned count is 1.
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

// googletest finds this by argument lookup when it prints the parameter; without it the struct
// would appear as raw bytes.
void PrintTo(const AltCase& c, std::ostream* out) {
    *out << "alt=\"" << c.alt << '"';
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class NameFromAltText : public FillResultListTest, public ::testing::WithParamInterface<AltCase> {};

// The name group needs a blank followed directly by a non-blank. In "下载  two blanks" the first
// blank is followed by another, so the group starts at the second and gives " two blanks". A quote
// inside the text does not end the name, because the pattern ends it at a quote followed by ">". A
// line feed counts as the opening blank.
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
    // The pattern takes one blank after the colon as its own, so the further blanks around the
    // size belong to the cell and must survive.
    hit.fileSize = " 1 GB ";
    ASSERT_EQ(Fill(PageHtml({hit})), 1);
    EXPECT_EQ(Row(1), ExpectedRow(hit, " 星河远航 Silver Tide 1080p"));
}

TEST_F(FillResultListTest, UpperCaseMarkupStillMatches) {
    std::string page = PageHtml({SiteHit{}, SiteHit{}});
    // Changes the markup and leaves labels and values alone. The search goes on behind each
    // replacement, and since find is case-sensitive the upper-case text is not found again.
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

// The pattern joins its lines by single line feeds. With CR LF a carriage return stands between
// the opening paragraph tag and the line feed, so no hit can begin.
TEST_F(FillResultListTest, CrLfPageGivesNoRows) {
    std::string page;
    for (const char c : PageHtml({SiteHit{}, SiteHit{}})) {
        page += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(Fill(page), 0);
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(FillResultListTest, PagesWithoutHitsGiveNoRows) {
    // Three ways to have no hits: no text at all, a page with an empty result, and a hit header
    // that is never completed.
    for (const std::string& page :
         {std::string(), PageHtml({}), std::string("<p class=\"m-meta\">\nbroken: x\n</p>")}) {
        EXPECT_EQ(Fill(page), 0);
        EXPECT_EQ(RowCount(), 0);
    }
}

// Paragraphs that open a hit and never complete it make the engine search far; it gives up on
// them without losing the hit before them.
TEST_F(FillResultListTest, HitsBeforeAStretchOfUnfinishedHitsAreKept) {
    // One complete hit, then about a megabyte of paragraphs whose speed stands in a plain <b>
    // instead of the green span. The pattern gets through the first four fields of such a
    // paragraph and then looks for the span in vain through the rest of the page.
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

// After the matching, the keeping of the groups' texts and the filling take their pause between
// pieces of a few hundred matches and rows; when the pause says stop in either, the list is left
// without rows.
TEST_F(FillResultListTest, KeepingAndFillingTakeTheirPauseAndEndWithNoRowsWhenItSaysStop) {
    const std::string page = PageHtml(std::vector<SiteHit>(600));
    // Two pauses while the groups are kept, two while the rows are added.
    constexpr int kPauses = 4;
    // Round 0 never stops, since the count is raised before the comparison and starts at 1; it
    // shows that a full fill takes four pauses. Rounds 1 to 4 stop at that pause. Stopping at 3,
    // for example, lets two pauses pass and ends during the adding of rows.
    for (int stopAt = 0; stopAt <= kPauses; ++stopAt) {
        // A fill appends, so the 600 rows of round 0 have to go before the next round can expect
        // an empty list.
        ui::ClearListRows(controls_.resultList);
        int pauses = 0;
        const RegexPause betweenPieces = [&pauses, stopAt] { return ++pauses != stopAt; };
        const std::int32_t rows =
            FillResultList(matcher_, Gbk(page), controls_.resultList, {}, betweenPieces);
        // A count equal to stopAt also shows that the pause is not asked again once it has said
        // stop.
        EXPECT_EQ(pauses, stopAt == 0 ? kPauses : stopAt) << "stopping at pause " << stopAt;
        EXPECT_EQ(rows, stopAt == 0 ? 600 : 0);
        EXPECT_EQ(RowCount(), stopAt == 0 ? 600 : 0);
    }
}

// The orders below are strings of hit numbers. For the file counts 3, 12, 1, x, 4, 2 ascending
// gives 361524 and descending 251634: hit 4, whose "x" is no number, stays last both ways, so the
// second order is not the first one reversed. Hits 1 and 6 have the same speed and keep 1 before 6
// in both directions.
TEST_F(FillResultListTest, EachColumnSortsBothWaysByItsKindWithCellsThatDoNotReadLast) {
    const std::vector<SiteHit> hits = {
        {"2024-03-01", "3", "1.4 GB", "512", "快", "magnet:?xt=urn:btih:1", "下载 星河"},
        {"2021-01-02", "12", "700.0 MB", "9", "慢", "magnet:?xt=urn:btih:2", "下载 Alpha"},
        {"2025-11-30", "1", "2 TB", "2048", "极快", "magnet:?xt=urn:btih:3", "下载 阿甘"},
        {"未知", "x", "512 B", "6001", "一般", "magnet:?xt=urn:btih:4", "下载 beta 2"},
        {"2023-07-15 08:30", "4", "1.5 kb", "?", "较快", "magnet:?xt=urn:btih:5", "下载 beta 10"},
        {"2023-07-15", "2", "big", "100", "快", "magnet:?xt=urn:btih:6", "下载 电影"},
    };
    ASSERT_EQ(Fill(PageHtml(hits)), 6);
    ui::ShowWindowAnimated(controls_.mainWindow, ui::WindowEffect::None);
    // The hits as shown, by the digit that ends their magnet link.
    const auto shown = [this] {
        std::string order;
        for (int row = 1; row <= RowCount(); ++row) {
            order += Row(row).magnetLink.back();
        }
        return order;
    };
    // The rows in an order of their own, by magnet link, which differs from hit to hit. Two
    // snapshots can then be compared whatever column the list is sorted by.
    const auto cells = [this] {
        std::vector<ResultRow> rows;
        for (int row = 1; row <= RowCount(); ++row) {
            rows.push_back(Row(row));
        }
        std::sort(rows.begin(), rows.end(), [](const ResultRow& a, const ResultRow& b) {
            return a.magnetLink < b.magnetLink;
        });
        return rows;
    };
    const std::vector<ResultRow> before = cells();
    struct Case {
        int column;
        const char* ascending;
        const char* descending;
    };
    for (const Case& c : {
             Case{1, "361245", "542163"},  // Chinese by pinyin first, then Latin, 2 before 10
             Case{2, "265134", "315624"},  // dates, a time of day after the bare day
             Case{3, "361524", "251634"},  // numbers
             Case{4, "452136", "312546"},  // sizes in mixed units and cases
             Case{5, "261345", "431625"},  // numbers
             Case{6, "351642", "241653"},  // speed by the site's words, fastest first
         }) {
        // The first click on a caption sorts ascending even though the column before was left
        // descending; the second click on the same caption turns the order round.
        ClickColumnCaption(ui::ControlWidget(controls_.resultList), c.column);
        EXPECT_EQ(shown(), c.ascending) << "column " << c.column;
        ClickColumnCaption(ui::ControlWidget(controls_.resultList), c.column);
        EXPECT_EQ(shown(), c.descending) << "column " << c.column << " reversed";
    }
    EXPECT_EQ(cells(), before) << "sorting changes no cell";

    // The list is still sorted by speed, slowest first, at this point. Clearing and filling again
    // must not apply that order to the new rows.
    ui::ClearListRows(controls_.resultList);
    Fill(PageHtml(hits));
    EXPECT_EQ(shown(), "123456") << "a new page shows the site's order";
}

}  // namespace
}  // namespace varnel::test
