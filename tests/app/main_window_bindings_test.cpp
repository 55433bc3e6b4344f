// What the main window's controls are bound to: the search and page buttons, Enter in the
// keyword box, and the result list's row menu, against the demo site on a free loopback port.

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/main_window.h"
#include "tests/support/demo_site.h"
#include "tests/support/main_window_fixture.h"
#include "ui/qt_bridge.h"

namespace varnel::test {
namespace {

const std::string kPageOne =
    "\xB5\xB1\xC7\xB0\xD2\xB3\xCA\xFD\xA3\xBA"
    "1";
const std::string kPageTwo =
    "\xB5\xB1\xC7\xB0\xD2\xB3\xCA\xFD\xA3\xBA"
    "2";

class MainWindowBindings : public ::testing::Test {
  protected:
    // One demo site for the suite, stopped while the toolkit still runs.
    static void SetUpTestSuite() { site_ = std::make_unique<DemoSite>(); }
    static void TearDownTestSuite() { site_.reset(); }
    static const DemoSite& Site() { return *site_; }

    void SetUp() override {
        ASSERT_FALSE(Site().address().empty()) << "the demo site did not start";
        objects_.search.siteAddress = Site().address();
    }

    // Runs `body` on the opened window with "Silver" in the keyword box.
    void Run(const std::function<void(const MainWindow&)>& body) {
        RunMainWindow(objects_, [&] {
            QWidget* host = Widget(objects_.window.handle);
            WaitUntil([host] { return host->windowOpacity() == 1.0; });
            ui::SetEditText(objects_.window.keywordEdit, "Silver");
            body(objects_.window);
        });
    }

    static void Click(ui::Button button) { QTest::mouseClick(Widget(button), Qt::LeftButton); }

    static inline std::unique_ptr<DemoSite> site_;
    MainWindowObjects objects_;
};

TEST_F(MainWindowBindings, SearchButtonSearchesForTheKeywordOnPageOne) {
    Run([this](const MainWindow& window) {
        Click(window.searchButton);
        EXPECT_GT(ui::GetListRowCount(window.resultList), 0);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), kPageOne);
        EXPECT_EQ(objects_.search.currentPage, 1);
        EXPECT_EQ(objects_.search.requestUrl, Site().address() + "/?s=%53%69%6C%76%65%72&p=1");
        EXPECT_TRUE(ui::IsControlDisabled(window.previousPageButton));
        EXPECT_FALSE(ui::IsControlDisabled(window.nextPageButton));
        EXPECT_EQ(ui::GetListCellText(window.resultList, 1, 7).rfind("magnet:?", 0), 0u);
    });
}

TEST_F(MainWindowBindings, EnterInTheKeywordBoxSearchesAsTheButtonDoes) {
    Run([this](const MainWindow& window) {
        QTest::keyClick(Widget(window.keywordEdit), Qt::Key_Return);
        EXPECT_GT(ui::GetListRowCount(window.resultList), 0);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), kPageOne);
        EXPECT_EQ(objects_.search.requestUrl, Site().address() + "/?s=%53%69%6C%76%65%72&p=1");
    });
}

TEST_F(MainWindowBindings, PageButtonsStepThroughThePages) {
    Run([this](const MainWindow& window) {
        Click(window.searchButton);
        Click(window.nextPageButton);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), kPageTwo);
        EXPECT_EQ(objects_.search.requestUrl, Site().address() + "/?s=%53%69%6C%76%65%72&p=2");
        EXPECT_FALSE(ui::IsControlDisabled(window.previousPageButton));
        Click(window.previousPageButton);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), kPageOne);
        EXPECT_EQ(objects_.search.requestUrl, Site().address() + "/?s=%53%69%6C%76%65%72&p=1");
        EXPECT_TRUE(ui::IsControlDisabled(window.previousPageButton));
    });
}

// Right-clicks the row and picks the menu item with the caption; the captions the menu showed.
QStringList RightClickAndChoose(const MainWindow& window, int row, const QString& caption) {
    auto* list = qobject_cast<QTreeView*>(Widget(window.resultList));
    const QRect rowArea = list->visualRect(list->model()->index(row - 1, 0));
    QStringList shown;
    auto* watcher = new QTimer(qApp);
    watcher->setInterval(10);
    QObject::connect(watcher, &QTimer::timeout, watcher, [watcher, &shown, caption] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        watcher->stop();
        watcher->deleteLater();
        for (QAction* action : menu->actions()) {
            shown << action->text();
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    watcher->start();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, rowArea.center());
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, rowArea.center());
    WaitUntil([&] { return !shown.isEmpty() && QApplication::activePopupWidget() == nullptr; });
    return shown;
}

TEST_F(MainWindowBindings, RightClickOpensTheRowMenuAndCopyPutsTheMagnetLinkOnTheClipboard) {
    Run([](const MainWindow& window) {
        Click(window.searchButton);
        ASSERT_GE(ui::GetListRowCount(window.resultList), 2);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        const QStringList shown = RightClickAndChoose(window, 2, QStringLiteral("复制下载地址"));
        EXPECT_EQ(shown,
                  (QStringList{QStringLiteral("在线播放视频"), QStringLiteral("复制下载地址")}));
        EXPECT_EQ(ui::GetSelectedListRow(window.resultList), 2);
        EXPECT_EQ(QApplication::clipboard()->text(),
                  Unicode(ui::GetListCellText(window.resultList, 2, 7)));
    });
}

}  // namespace
}  // namespace varnel::test
