/*
 * Searches run from the keyword box to the result list against a local server, which records the
 * requests and answers with a page the test chooses. StartSearch begins at page one, the page
 * buttons move from the current page, and LoadResultPage loads whatever page the state names.
 * These calls return when the load is over, so a test can check the request, label, buttons and
 * rows right after them. Events are still handled during the wait, and the server's request hook
 * looks at the window at that moment.
 */
#include "search/search_state.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/refusing_port.h"
#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "tests/support/site_server.h"

namespace varnel::test {
namespace {

using namespace std::chrono_literals;

class SearchTest : public ::testing::Test {
  protected:
    // The address is replaced before any search, so requests go to the test's server. The page
    // served at first has no hits, which suits the tests that look at addresses and buttons;
    // others serve their own.
    void SetUp() override {
        state_.siteAddress = server_.Address();
        server_.Serve(PageHtml({}));
    }

    void SetKeyword(const std::string& utf8) { ui::SetEditText(controls_.keywordEdit, Gbk(utf8)); }
    std::string LastTarget() const { return server_.LastRequestTarget(); }
    std::string Label() const { return ui::GetLabelText(controls_.pageLabel); }
    bool PreviousDisabled() const { return ui::IsControlDisabled(controls_.previousPageButton); }
    bool NextDisabled() const { return ui::IsControlDisabled(controls_.nextPageButton); }
    int RowCount() const { return ui::GetListRowCount(controls_.resultList); }

    // Declared first and so destroyed last: the server is still there while the window and the
    // state go.
    SiteServer server_;
    SearchControls controls_ = BuildSearchWindow();
    SearchState state_;
};

TEST_F(SearchTest, FirstSearchRequestsPageOneAndSetsTheButtons) {
    SetKeyword("abc");
    StartSearch(state_, controls_);
    // One press makes one request; a page loaded twice would show here.
    EXPECT_EQ(server_.RequestCount(), 1);
    // Letters are encoded too: "abc" is sent as its bytes 61, 62 and 63.
    EXPECT_EQ(server_.LastRequestLine(), "GET /?s=%61%62%63&p=1 HTTP/1.1");
    EXPECT_EQ(state_.requestUrl, server_.Address() + "/?s=%61%62%63&p=1");
    EXPECT_EQ(state_.currentPage, 1);
    EXPECT_EQ(Label(), Gbk("当前页数：1"));
    EXPECT_FALSE(NextDisabled());
    EXPECT_TRUE(PreviousDisabled());
}

// Not a test of the fixture, whose SetUp overwrites the address.
TEST(SearchSiteAddress, IsTheBuildsSettingByDefault) {
    EXPECT_EQ(SearchState().siteAddress, std::string(SearchSiteAddress));
}

struct KeywordCase {
    const char* keyword;  // UTF-8, as typed
    const char* target;
};

void PrintTo(const KeywordCase& c, std::ostream* out) {
    *out << '"' << c.keyword << '"';
}

class KeywordTest : public SearchTest, public ::testing::WithParamInterface<KeywordCase> {};

// The box holds GBK while the site expects UTF-8, so the keyword is converted before it is
// encoded: "體" is two bytes in the box and is sent as the three bytes E9 AB 94.
TEST_P(KeywordTest, IsSentAsThePercentEncodedBytesOfItsUtf8Form) {
    SetKeyword(GetParam().keyword);
    StartSearch(state_, controls_);
    EXPECT_EQ(LastTarget(), GetParam().target);
}

// In "a b&p=9" the ampersand and the equals sign are encoded as well, so a keyword cannot bring in
// a page parameter of its own. An empty keyword is still sent as a search.
INSTANTIATE_TEST_SUITE_P(Cases, KeywordTest,
                         ::testing::Values(KeywordCase{"abc", "/?s=%61%62%63&p=1"},
                                           KeywordCase{"中文", "/?s=%E4%B8%AD%E6%96%87&p=1"},
                                           KeywordCase{"", "/?s=&p=1"},
                                           KeywordCase{"a b&p=9", "/?s=%61%20%62%26%70%3D%39&p=1"},
                                           KeywordCase{"體", "/?s=%E9%AB%94&p=1"}));

TEST_F(SearchTest, PageButtonsStepThroughThePages) {
    SetKeyword("abc");
    StartSearch(state_, controls_);
    struct Step {
        void (*press)(SearchState&, const SearchControls&);
        int page;
        bool previousDisabled;
    };
    // Up to page 3 and back to 1. The previous button is disabled at page one alone, and the next
    // button stays enabled throughout, since the program is not told how many pages there are.
    const std::vector<Step> steps = {{GoToNextPage, 2, false},
                                     {GoToNextPage, 3, false},
                                     {GoToPreviousPage, 2, false},
                                     {GoToPreviousPage, 1, true}};
    for (const Step& step : steps) {
        step.press(state_, controls_);
        const std::string page = std::to_string(step.page);
        SCOPED_TRACE("page " + page);
        EXPECT_EQ(LastTarget(), "/?s=%61%62%63&p=" + page);
        // Digits are the same bytes in GBK and ASCII, so the number can be appended to the
        // converted label.
        EXPECT_EQ(Label(), Gbk("当前页数：") + page);
        EXPECT_EQ(PreviousDisabled(), step.previousDisabled);
        EXPECT_FALSE(NextDisabled());
    }
    // The first search and four presses.
    EXPECT_EQ(server_.RequestCount(), 5);
}

TEST_F(SearchTest, NewSearchFromALaterPageStartsAtPageOne) {
    SetKeyword("abc");
    StartSearch(state_, controls_);
    GoToNextPage(state_, controls_);
    GoToNextPage(state_, controls_);
    // Makes sure the search really starts from a later page; otherwise the disabled button below
    // would prove nothing.
    ASSERT_FALSE(PreviousDisabled());
    StartSearch(state_, controls_);
    EXPECT_EQ(LastTarget(), "/?s=%61%62%63&p=1");
    EXPECT_EQ(Label(), Gbk("当前页数：1"));
    EXPECT_TRUE(PreviousDisabled());
}

// The keyword is read at the press and not kept from the last search. The page still counts on, so
// "x" is asked for at page 3 and not at page 1.
TEST_F(SearchTest, PageButtonReadsTheKeywordAnew) {
    SetKeyword("abc");
    StartSearch(state_, controls_);
    GoToNextPage(state_, controls_);
    SetKeyword("x");
    GoToNextPage(state_, controls_);
    EXPECT_EQ(LastTarget(), "/?s=%78&p=3");
}

TEST_F(SearchTest, FailedFetchLeavesAnEmptyListAndTheLabelNamingThePage) {
    server_.Serve(PageHtml({SiteHit{}, SiteHit{}}));
    StartSearch(state_, controls_);
    // There must be rows before the failure, or the empty list afterwards would show nothing.
    ASSERT_EQ(RowCount(), 2);

    const RefusingPort refusing;
    // The address is taken from the state at each load, so changing it between two pages makes
    // just the second fetch fail.
    state_.siteAddress = refusing.Address("");
    GoToNextPage(state_, controls_);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(state_.pageText, "");
    // The page number has moved on although nothing was loaded, and the previous button is
    // enabled, so the user can go back to page 1.
    EXPECT_EQ(Label(), Gbk("当前页数：2"));
    EXPECT_FALSE(PreviousDisabled());
}

TEST_F(SearchTest, ListIsEmptiedBeforeThePageIsFetched) {
    server_.Serve(PageHtml({SiteHit{}, SiteHit{}}));
    StartSearch(state_, controls_);
    ASSERT_EQ(RowCount(), 2);
    // Tells a hook that never ran, which leaves -1, from a list found empty, which gives 0.
    int rowsDuringFetch = -1;
    server_.OnRequest([&] { rowsDuringFetch = RowCount(); });  // the GUI thread waits meanwhile
    GoToNextPage(state_, controls_);
    EXPECT_EQ(rowsDuringFetch, 0);
    // Two and not four: the new rows replace those of the page before.
    EXPECT_EQ(RowCount(), 2);
}

TEST_F(SearchTest, EventLoopRunsWhileThePageLoads) {
    server_.Serve(PageHtml({SiteHit{}}));
    // In 600 ms a timer of 20 ms can tick about 30 times. Asking for 10 leaves room for a slow
    // machine, while a fetch that blocked the event loop would hold the ticks back.
    server_.AnswerAfter(600ms);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    StartSearch(state_, controls_);
    EXPECT_GE(ticks, 10) << "a timer of 20 ms during a wait of 600 ms";
    EXPECT_EQ(RowCount(), 1);
}

TEST_F(SearchTest, LoadReturnsTheRowsItAdded) {
    server_.Serve(PageHtml({SiteHit{}, SiteHit{}, SiteHit{}}));
    // Set directly, without a button: the load takes the page number as it stands and does not
    // start again at 1. No keyword was typed, so the address has an empty one.
    state_.currentPage = 4;
    EXPECT_EQ(LoadResultPage(state_, controls_), 3);
    EXPECT_EQ(LastTarget(), "/?s=&p=4");
    EXPECT_EQ(RowCount(), 3);
}

// Sites differ in how (and whether) they declare their charset; the page is read as UTF-8 once.
struct CharsetCase {
    // Also used as the test's name, where googletest accepts ASCII letters, digits and
    // underscores.
    const char* what;
    const char* contentType;
    const char* head;
};

void PrintTo(const CharsetCase& c, std::ostream* out) {
    *out << c.what;
}

class DeclaredCharsetTest : public SearchTest, public ::testing::WithParamInterface<CharsetCase> {};

// If a declared charset led to a second conversion, the Chinese cells would differ from the
// expected ones. The page text is searched too, for a heading in GBK, the form in which the state
// keeps the page.
TEST_P(DeclaredCharsetTest, NamesComeOutReadable) {
    SiteHit hit;
    hit.alt = "下载 雾都来信 體 Ember Quay";
    hit.speed = "极快";
    server_.Serve(PageHtml({hit}, GetParam().head), GetParam().contentType);
    StartSearch(state_, controls_);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(ListRow(controls_.resultList, 1), ExpectedRow(hit, " 雾都来信 體 Ember Quay"));
    EXPECT_NE(state_.pageText.find(Gbk("搜索结果")), std::string::npos);
}

// The four combinations of declaring the charset in the HTTP header and in the page: neither,
// either one, and both.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredCharsetTest,
    ::testing::Values(CharsetCase{"undeclared", "text/html", ""},
                      CharsetCase{"header", "text/html; charset=utf-8", ""},
                      CharsetCase{"body", "text/html", "<meta charset=utf-8>\n"},
                      CharsetCase{"both", "text/html; charset=utf-8", "<meta charset=utf-8>\n"}),
    [](const ::testing::TestParamInfo<CharsetCase>& test) { return std::string(test.param.what); });

// The page is percent-decoded before it is cut into hits, so the cell shows "星河 Tide" for
// %E6%98%9F%E6%B2%B3%20Tide, and the tracker's %3A and %2F become a colon and slashes.
TEST_F(SearchTest, PercentEncodedDisplayNameComesOutReadableInTheMagnetCell) {
    SiteHit hit;
    hit.href = "magnet:?xt=urn:btih:abcd&dn=%E6%98%9F%E6%B2%B3%20Tide&tr=udp%3A%2F%2Ft%3A1";
    server_.Serve(PageHtml({hit}), "text/html; charset=utf-8");
    StartSearch(state_, controls_);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(ui::GetListCellText(controls_.resultList, 1, 7),
              Gbk("magnet:?xt=urn:btih:abcd&dn=星河 Tide&tr=udp://t:1"));
}

TEST_F(SearchTest, BodyIsReadUpToItsFirstZeroByte) {
    SiteHit second;
    second.alt = "下载 Second";
    // Built by count, because the literal "\0" would convert to an empty string. The second page
    // after it holds a hit that must not be listed.
    std::string body = PageHtml({SiteHit{}}) + std::string(1, '\0') + PageHtml({second});
    server_.Serve(body);
    StartSearch(state_, controls_);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(state_.pageText.find("Second"), std::string::npos);
    // The cut is already made in the fetched text, before any conversion or matching.
    EXPECT_EQ(FetchPageText(server_.Address() + "/"), PageHtml({SiteHit{}}));
}

// Chinese text stays UTF-8 and "%41" does not become "A": conversion and percent-decoding are left
// to the load that uses the text.
TEST_F(SearchTest, FetchPageTextGivesTheBodyUnconverted) {
    const std::string body = "<meta charset=utf-8>\n中文 %41";
    server_.Serve(body, "text/html; charset=utf-8");
    EXPECT_EQ(FetchPageText(server_.Address() + "/x?y=1"), body);
    EXPECT_EQ(LastTarget(), "/x?y=1");
}

TEST_F(SearchTest, BusyCursorShowsWhileThePageLoads) {
    bool busyDuringFetch = false;
    server_.OnRequest([&busyDuringFetch] {
        // The GUI thread waits in the fetch, where nothing changes its cursor stack, so reading
        // it here is safe.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        // overrideCursor gives null when no cursor is set, hence the test before its shape is
        // read.
        busyDuringFetch = cursor != nullptr && cursor->shape() == Qt::BusyCursor;
    });
    StartSearch(state_, controls_);
    EXPECT_TRUE(busyDuringFetch);
    // Null after the load means that the busy cursor was taken off again, with none left on Qt's
    // stack.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace varnel::test
