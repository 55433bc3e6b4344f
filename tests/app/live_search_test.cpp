// The main window while a page loads from a slow loopback site: the event loop runs, what is
// typed shows at once, a page button replaces the load, the input to the result list waits for
// the rows and then acts on them, Esc and every kind of close request abandon the load (the
// confirmation comes after it), and the next search works.

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "search/search_controls.h"
#include "search/search_state.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/site_page.h"
#include "tests/support/site_server.h"
#include "tests/support/window_input.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "ui/qt_bridge.h"

namespace varnel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Runs `step` from the event loop after `ms`.
void Later(int ms, std::function<void()> step) {
    QTimer::singleShot(ms, qApp, std::move(step));
}

std::vector<SiteHit> Hits(const std::string& word, int count) {
    std::vector<SiteHit> hits(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& hit = hits[static_cast<std::size_t>(i)];
        hit.alt = "下载 " + word + " " + std::to_string(i + 1);
        hit.href = "magnet:?xt=urn:btih:" + word + std::to_string(i + 1);
    }
    return hits;
}

class LiveSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        objects_.search.siteAddress = site_.Address();
        site_.Serve(PageHtml(Hits("first", 3)));
    }

    // Runs `body` on the opened, active window with the focus in the keyword box.
    void Run(const std::function<void(const MainWindow&)>& body) {
        RunMainWindow(objects_, [&] {
            QWidget* host = Widget(objects_.window.handle);
            WaitUntil([host] { return host->windowOpacity() == 1.0; });
            host->activateWindow();
            Widget(objects_.window.keywordEdit)->setFocus();
            WaitUntil([host] { return QGuiApplication::focusWindow() == host->windowHandle(); });
            body(objects_.window);
        });
    }

    // Enter in the keyword box, as the user presses it; returns when the load has ended.
    static void SearchWithEnter(const MainWindow& window) {
        KeyTo(Widget(window.keywordEdit), Qt::Key_Return);
    }

    static std::string EmptyText(const MainWindow& window) {
        return ui::GetListEmptyText(window.resultList);
    }

    static std::string Keyword(const MainWindow& window) {
        return ui::GetEditText(window.keywordEdit);
    }

    SiteServer site_;
    MainWindowObjects objects_;
};

TEST_F(LiveSearch, EventLoopRunsAndTheListSaysItIsSearchingWhileThePageLoads) {
    site_.AnswerAfter(std::chrono::milliseconds(600));
    Run([&](const MainWindow& window) {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        std::string during;
        Later(200, [&] { during = EmptyText(window); });
        SearchWithEnter(window);
        EXPECT_GE(ticks, 10) << "a timer of 20 ms while a page takes 600 ms";
        EXPECT_EQ(during, Gbk("正在搜索…（按 Esc 取消）"));
        EXPECT_EQ(ui::GetListRowCount(window.resultList), 3);
    });
}

// The box takes the keys while the page loads, which read the box when it began.
TEST_F(LiveSearch, TextTypedDuringTheLoadShowsInTheKeywordBoxAtOnce) {
    site_.NeverAnswer();
    Run([&](const MainWindow& window) {
        ui::SetEditText(window.keywordEdit, "ab");
        QWidget* host = Widget(window.handle);
        std::string during;
        Later(0, [&, host] {
            TypeInto(host, QStringLiteral("cd"));
            during = Keyword(window);
            KeyTo(host, Qt::Key_Escape);
        });
        SearchWithEnter(window);
        EXPECT_EQ(during, "abcd");
        EXPECT_EQ(site_.RequestCount(), 1);
        EXPECT_EQ(site_.LastRequestTarget(), "/?s=%61%62&p=1");
    });
}

// "下一页" during the load gives it up and loads the next page in its place, for the keyword in
// the box then; the page label and the buttons are those of the next page from the click on.
TEST_F(LiveSearch, ClickOnNextPageDuringTheLoadLoadsTheNextPageInItsPlace) {
    site_.NeverAnswer();
    Run([&](const MainWindow& window) {
        ui::SetEditText(window.keywordEdit, "k");
        QWidget* host = Widget(window.handle);
        std::string labelAfterTheClick;
        bool previousDisabledAfterTheClick = true;
        // The site has taken the first page's request, which it never answers, before it is
        // told to answer the next at once.
        std::atomic<int> requests{0};
        site_.OnRequest([&requests] { ++requests; });
        Later(0, [&, host] {
            TypeInto(host, QStringLiteral("ab"));
            WaitUntil([&requests] { return requests > 0; });
            site_.AnswerAfter(std::chrono::milliseconds(0));
            ClickAt(Widget(window.nextPageButton));
            labelAfterTheClick = ui::GetLabelText(window.pageLabel);
            previousDisabledAfterTheClick = ui::IsControlDisabled(window.previousPageButton);
        });
        SearchWithEnter(window);
        EXPECT_EQ(site_.RequestCount(), 2);
        EXPECT_TRUE(site_.AwaitHangUps(1, 2s)) << "the first page's request goes on";
        EXPECT_EQ(site_.LastRequestTarget(), "/?s=%6B%61%62&p=2");
        EXPECT_EQ(ui::GetListRowCount(window.resultList), 3);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), Gbk("当前页数：2"));
        EXPECT_FALSE(ui::IsControlDisabled(window.previousPageButton));
        // The click runs once the running load has returned, at once.
        EXPECT_EQ(labelAfterTheClick, Gbk("当前页数：1"));
        EXPECT_TRUE(previousDisabledAfterTheClick);
        site_.OnRequest({});
    });
}

// Runs `action` on the popup menu once it is open. Polls from a timer, so it runs inside the
// menu's own loop.
void WhenMenuOpens(std::function<void(QWidget* menu)> action) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action)] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            poll->stop();
            poll->deleteLater();
            action(menu);
        }
    });
    poll->start();
}

TEST_F(LiveSearch, RowMenuDuringTheLoadActsOnTheRowsThatCameWithIt) {
    Run([&](const MainWindow& window) {
        SearchWithEnter(window);
        ASSERT_EQ(ui::GetListRowCount(window.resultList), 3);
        auto* list = qobject_cast<QTreeView*>(Widget(window.resultList));
        const QPoint secondRow =
            list->viewport()->mapTo(list, list->visualRect(list->model()->index(1, 0)).center());
        QApplication::clipboard()->setText(QStringLiteral("before"));

        site_.Serve(PageHtml(Hits("second", 3)));
        site_.AnswerAfter(std::chrono::milliseconds(400));
        bool menuDuringTheLoad = true;
        Later(100, [&, list, secondRow] {
            // A right-click on the second row: the list is empty now.
            ClickAt(list, secondRow, 2);
            menuDuringTheLoad = QApplication::activePopupWidget() != nullptr;
        });
        // The right-click goes on once the rows are there: the menu opens on the second row, and
        // "复制下载地址" copies its link.
        int rowsWithTheMenu = 0;
        WhenMenuOpens([&](QWidget* menu) {
            rowsWithTheMenu = ui::GetListRowCount(window.resultList);
            KeyTo(menu, Qt::Key_Down);
            KeyTo(menu, Qt::Key_Down);
            KeyTo(menu, Qt::Key_Return);
        });
        SearchWithEnter(window);
        EXPECT_FALSE(menuDuringTheLoad);
        EXPECT_TRUE(WaitUntil(
            [] {
                return QApplication::clipboard()->text() ==
                       QStringLiteral("magnet:?xt=urn:btih:second2");
            },
            5s))
            << QApplication::clipboard()->text().toStdString();
        EXPECT_EQ(rowsWithTheMenu, 3);
        EXPECT_EQ(ui::GetSelectedListRow(window.resultList), 2);
    });
}

// The search that comes after an abandoned load finds its page.
void ExpectNextSearchWorks(SiteServer& site, const MainWindow& window) {
    site.AnswerAfter(std::chrono::milliseconds(0));
    site.Serve(PageHtml(Hits("next", 2)));
    ui::SetEditText(window.keywordEdit, "next");
    Widget(window.keywordEdit)->setFocus();
    KeyTo(Widget(window.keywordEdit), Qt::Key_Return);
    EXPECT_EQ(ui::GetListRowCount(window.resultList), 2) << "the next search";
}

TEST_F(LiveSearch, EscAbandonsTheLoadAtOnce) {
    site_.NeverAnswer();
    Run([&](const MainWindow& window) {
        QWidget* host = Widget(window.handle);
        Clock::time_point pressed;
        Later(300, [&, host] {
            pressed = Clock::now();
            KeyTo(host, Qt::Key_Escape);
        });
        SearchWithEnter(window);
        EXPECT_LT(Clock::now() - pressed, 2s);
        EXPECT_TRUE(site_.AwaitHangUps(1, 2s)) << "the server saw no hang-up";
        EXPECT_EQ(EmptyText(window), Gbk("已取消"));
        EXPECT_EQ(ui::GetListRowCount(window.resultList), 0);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), Gbk("当前页数：1"));
        EXPECT_TRUE(ui::IsControlDisabled(window.previousPageButton));
        EXPECT_FALSE(ui::IsControlDisabled(window.nextPageButton));
        EXPECT_EQ(objects_.search.pageText, "");
        ExpectNextSearchWorks(site_, window);
    });
}

// Esc while the page is matched abandons the load as Esc during the fetch does: no row, not
// even of the hits found before it, the list says that the search was cancelled, and the next
// search works. The matcher reads the test's clock, each reading a frame after the one before,
// so that the windows take their turn between its searches; Esc comes at the turn after its
// fifth reading.
TEST_F(LiveSearch, EscWhileThePageIsMatchedAbandonsTheLoad) {
    constexpr int kHits = 3000;
    site_.Serve(PageHtml(Hits("many", kHits)));
    Run([&](const MainWindow& window) {
        QWidget* host = Widget(window.handle);
        int reads = 0;
        Clock::time_point now{};
        objects_.search.matcher = RegexMatcher(RegexLimits{.clock = [&, host] {
            if (++reads == 5) {
                Later(0, [host] { KeyTo(host, Qt::Key_Escape); });
            }
            return now += std::chrono::milliseconds(16);
        }});
        SearchWithEnter(window);
        EXPECT_EQ(EmptyText(window), Gbk("已取消"));
        EXPECT_EQ(ui::GetListRowCount(window.resultList), 0);
        EXPECT_GT(objects_.search.matcher.MatchCount(), 0);
        EXPECT_LT(objects_.search.matcher.MatchCount(), kHits) << "the matching went on";
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), Gbk("当前页数：1"));
        objects_.search.matcher = RegexMatcher();
        ExpectNextSearchWorks(site_, window);
    });
}

struct CloseWay {
    const char* name;
    std::function<void(const MainWindow&)> request;
};

void PrintTo(const CloseWay& way, std::ostream* out) {
    *out << way.name;
}

class CloseDuringALoad : public LiveSearch, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(CloseDuringALoad, AbandonsTheLoadAndAsksAfterIt) {
    site_.NeverAnswer();
    Run([&](const MainWindow& window) {
        // The load runs for as long as the list says it is searching.
        bool askedWhileLoading = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            askedWhileLoading = askedWhileLoading || (ui::ActiveToolkitMessageBox() != nullptr &&
                                                      EmptyText(window) == Gbk("正在搜索…"));
        });
        watch.start();
        const auto shown = AnswerNextBox(Answer::No);
        Later(300, [&] { GetParam().request(window); });
        SearchWithEnter(window);
        EXPECT_TRUE(site_.AwaitHangUps(1, 2s)) << "the server saw no hang-up";
        EXPECT_EQ(EmptyText(window), Gbk("已取消"));
        EXPECT_TRUE(WaitUntil([&] { return shown->has_value(); }, 10s)) << "no confirmation";
        EXPECT_FALSE(askedWhileLoading) << "the confirmation opened inside the load";
        WaitUntil([] { return ui::ActiveToolkitMessageBox() == nullptr; });
        EXPECT_TRUE(ui::IsWindowAlive(window.handle));
        ExpectNextSearchWorks(site_, window);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseDuringALoad,
    ::testing::Values(CloseWay{"CaptionCloseButton",
                               [](const MainWindow& window) {
                                   ClickAt(Widget(window.handle)
                                               ->findChild<QAbstractButton*>(
                                                   QStringLiteral("varnelCaptionClose")));
                               }},
                      CloseWay{"AltF4",
                               [](const MainWindow& window) {
                                   KeyTo(Widget(window.handle), Qt::Key_F4, Qt::AltModifier);
                               }},
                      CloseWay{"WindowManager",
                               [](const MainWindow& window) {
                                   QWindowSystemInterface::handleCloseEvent(
                                       Widget(window.handle)->windowHandle());
                               }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace varnel::test
