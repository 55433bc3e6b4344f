// The main window while a page loads from a slow loopback site: the event loop runs, the user's
// input waits for the end of the load and then acts as it would have on a window that froze,
// Esc and every kind of close request abandon the load (the confirmation comes after it), and
// the next search works.

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "search/search_controls.h"
#include "search/search_state.h"
#include "tests/support/during_the_next_load.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/site_page.h"
#include "tests/support/site_server.h"
#include "tests/support/window_input.h"
#include "text/charset.h"
#include "ui/qt_bridge.h"

namespace varnel::test {
namespace {

using Clock = std::chrono::steady_clock;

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
    Run([&](const MainWindow& window) {
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        std::string during;
        int ticksAtRequest = -1;
        const DuringTheNextLoad steps(site_,
                                      {{[&] {
                                           ticksAtRequest = ticks;
                                           during = EmptyText(window);
                                       }},
                                       {[] {}, [&] { return ticks >= ticksAtRequest + 10; }}});
        SearchWithEnter(window);
        EXPECT_GE(ticks - ticksAtRequest, 10) << "a timer of 20 ms while the site holds the page";
        EXPECT_EQ(during, Gbk("正在搜索…"));
        EXPECT_EQ(ui::GetListRowCount(window.resultList), 3);
    });
}

TEST_F(LiveSearch, TextTypedDuringTheLoadLandsInTheKeywordBoxAfterIt) {
    Run([&](const MainWindow& window) {
        ui::SetEditText(window.keywordEdit, "ab");
        QWidget* host = Widget(window.handle);
        std::string during;
        const DuringTheNextLoad steps(site_, {{[host] { TypeInto(host, QStringLiteral("cd")); }},
                                              {[&] { during = Keyword(window); }}});
        SearchWithEnter(window);
        EXPECT_EQ(during, "ab");
        EXPECT_EQ(site_.LastRequestTarget(), "/?s=%61%62&p=1");
        EXPECT_TRUE(WaitUntil([&] { return Keyword(window) == "abcd"; })) << Keyword(window);
    });
}

TEST_F(LiveSearch, ClickOnNextPageDuringTheLoadTurnsThePageOnceTheLoadIsDone) {
    Run([&](const MainWindow& window) {
        ui::SetEditText(window.keywordEdit, "k");
        QWidget* host = Widget(window.handle);
        std::string labelDuring;
        int requestsDuring = -1;
        const DuringTheNextLoad steps(site_, {{[&, host] {
                                                  TypeInto(host, QStringLiteral("ab"));
                                                  ClickAt(Widget(window.nextPageButton));
                                              }},
                                              {[&] {
                                                  labelDuring = ui::GetLabelText(window.pageLabel);
                                                  requestsDuring = site_.RequestCount();
                                              }}});
        SearchWithEnter(window);
        EXPECT_EQ(labelDuring, Gbk("当前页数：1"));
        EXPECT_EQ(requestsDuring, 1);
        // The text typed before the click is in the box when the next page's load reads it.
        EXPECT_TRUE(WaitUntil([&] {
            return site_.RequestCount() == 2 && ui::GetListRowCount(window.resultList) == 3;
        }));
        EXPECT_EQ(site_.LastRequestTarget(), "/?s=%6B%61%62&p=2");
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), Gbk("当前页数：2"));
        EXPECT_FALSE(ui::IsControlDisabled(window.previousPageButton));
    });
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
        QWidget* host = Widget(window.handle);
        const DuringTheNextLoad steps(site_, {{[list, host, secondRow] {
                                          // Right-click the second row, then "复制下载地址"
                                          // with the keys.
                                          ClickAt(list, secondRow, 2);
                                          KeyTo(host, Qt::Key_Down);
                                          KeyTo(host, Qt::Key_Down);
                                          KeyTo(host, Qt::Key_Return);
                                      }}});
        SearchWithEnter(window);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
        EXPECT_TRUE(WaitUntil([] {
            return QApplication::clipboard()->text() ==
                   QStringLiteral("magnet:?xt=urn:btih:second2");
        })) << QApplication::clipboard()->text().toStdString();
        EXPECT_EQ(ui::GetSelectedListRow(window.resultList), 2);
    });
}

// The search that comes after an abandoned load finds its page.
void ExpectNextSearchWorks(SiteServer& site, const MainWindow& window) {
    site.AnswerAgain();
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
        const DuringTheNextLoad steps(site_, {{[&, host] {
                                          pressed = Clock::now();
                                          KeyTo(host, Qt::Key_Escape);
                                      }}});
        SearchWithEnter(window);
        // A load that Esc did not end would run into the program's stall limit of 30 s.
        EXPECT_LT(Clock::now() - pressed, 3s);
        EXPECT_TRUE(site_.AwaitHangUps(1)) << "the server saw no hang-up";
        EXPECT_EQ(EmptyText(window), Gbk("已取消"));
        EXPECT_EQ(ui::GetListRowCount(window.resultList), 0);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), Gbk("当前页数：1"));
        EXPECT_TRUE(ui::IsControlDisabled(window.previousPageButton));
        EXPECT_FALSE(ui::IsControlDisabled(window.nextPageButton));
        EXPECT_EQ(objects_.search.pageText, "");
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
        const DuringTheNextLoad steps(site_, {{[&] { GetParam().request(window); }}});
        SearchWithEnter(window);
        EXPECT_TRUE(site_.AwaitHangUps(1)) << "the server saw no hang-up";
        EXPECT_EQ(EmptyText(window), Gbk("已取消"));
        EXPECT_TRUE(WaitUntil([&] { return shown->has_value(); })) << "no confirmation";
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
