// Result pages that are hard on the result pattern: a stray paragraph before 16 MB of text,
// 20,000 near misses before the hits, 200 near misses within reach of a retry, and the worst
// stretch for the pattern. Every hit around the stretch is found, each as it stands, both when
// the page is parsed on its own and when the main window searches a loopback site that serves
// it, and the search after it works as before. The page's time bound is out of the way: how long
// these pages take is the benchmarks' matter (text_bench), and the test shows what the step
// limits keep on any machine.

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "search/page/result_page.h"
#include "tests/support/hostile_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/result_row.h"
#include "tests/support/search_window.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"
#include "ui/controls.h"
#include "ui/list_view.h"

namespace varnel::test {
namespace {

struct HostileCase {
    std::string name;
    HostileResultPage (*build)();
};

// Each page is built once for the whole program.
const HostileResultPage& PageOf(const HostileCase& c) {
    static std::map<std::string, HostileResultPage> pages;
    auto page = pages.find(c.name);
    if (page == pages.end()) {
        page = pages.emplace(c.name, c.build()).first;
    }
    return page->second;
}

std::vector<ResultRow> ListRows(ui::ListView list) {
    std::vector<ResultRow> rows;
    for (int row = 1; row <= ui::GetListRowCount(list); ++row) {
        rows.push_back(ListRow(list, row));
    }
    return rows;
}

void Click(ui::Button button) {
    QTest::mouseClick(Widget(button), Qt::LeftButton);
}

RegexMatcher UnhurriedMatcher() {
    return RegexMatcher(RegexLimits{.totalTime = std::chrono::hours(1)});
}

class HostilePageTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePageTest, ParsingThePageFindsEveryHit) {
    const HostileResultPage& page = PageOf(GetParam());
    RegexMatcher matcher = UnhurriedMatcher();
    EXPECT_EQ(ParseResultPage(matcher, UrlDecode(page.html, {.fromUtf8 = true})),
              RowsOf(page.hits));
}

TEST_P(HostilePageTest, SearchOnTheMainWindowFindsEveryHitAndTheNextSearchWorks) {
    const HostileResultPage& page = PageOf(GetParam());
    LoopbackServer hostile(
        {LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n", page.html)});
    const std::vector<Hit> nextHits = MakeHits(3);
    LoopbackServer good({LoopbackServer::Reply(200, "OK", "", ResultPage(nextHits))});

    MainWindowObjects objects;
    objects.search.matcher = UnhurriedMatcher();
    objects.search.siteAddress = hostile.Address("");
    std::vector<ResultRow> found;
    std::vector<ResultRow> foundNext;
    RunMainWindow(objects, [&] {
        ui::SetEditText(objects.window.keywordEdit, "abc");
        Click(objects.window.searchButton);
        found = ListRows(objects.window.resultList);
        objects.search.siteAddress = good.Address("");
        Click(objects.window.searchButton);
        foundNext = ListRows(objects.window.resultList);
    });
    EXPECT_EQ(hostile.RequestCount(), 1u);
    EXPECT_EQ(found, RowsOf(page.hits));
    EXPECT_EQ(foundNext, RowsOf(nextHits)) << "the search after the hostile page";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HostilePageTest,
    ::testing::Values(HostileCase{"StrayParagraphBeforeSixteenMegabytesOfText", StrayParagraphPage},
                      HostileCase{"TwentyThousandNearMissesBeforeTheHits", NearMissPage},
                      HostileCase{"TwoHundredNearMissesWithinReachOfARetry",
                                  NearMissesWithinReachPage},
                      HostileCase{"WorstStretchForThePattern", WorstHostilePage}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace varnel::test
