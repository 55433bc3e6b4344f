// What the main window's controls are bound to: the search and page buttons, Enter in the
// keyword box, and the result list's row menu, against the demo site on a free loopback port.

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "search/page/cell_order.h"
#include "tests/support/demo_site.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/window_input.h"
#include "text/charset.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/pointer_note.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

// Drives the opened main window with synthetic clicks and keys, then compares the list, page
// label, request URL, clipboard and player selection with what is expected. One demo site serves
// the whole suite, while each test has its own window objects, which SetUp points at the site
// before Run opens the window. Test bodies search first, because the rows they copy, sort or play
// come from that search. Menu choices pass through OpenAndChoose, whose timer works from inside
// whatever event loop the menu runs in; RightClickAndPlay puts a second timer around it for the
// player window.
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
    // Without this reset the static pointer would release the site only during static destruction,
    // after main has returned.
    static void TearDownTestSuite() { site_.reset(); }
    static const DemoSite& Site() { return *site_; }

    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no window is opened
        // against an empty address.
        ASSERT_FALSE(Site().address().empty()) << "the demo site did not start";
        objects_.search.siteAddress = Site().address();
    }

    // Runs `body` on the opened window with "Silver" in the keyword box.
    void Run(const std::function<void(const MainWindow&)>& body) {
        RunMainWindow(objects_, [&] {
            QWidget* host = Widget(objects_.window.handle);
            // Input waits until the window is fully opaque, so the body does not start in the
            // middle of the opening fade.
            WaitUntil([host] { return host->windowOpacity() == 1.0; });
            ui::SetEditText(objects_.window.keywordEdit, "Silver");
            body(objects_.window);
        });
    }

    // With no position given, QTest clicks the middle of the widget. The checks that follow a
    // Click do not wait, so they rely on the button's work being finished when Click returns.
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
        // Each byte of the keyword is percent-encoded, letters included: "S" is %53, "i" is %69,
        // and so on to "r" as %72.
        EXPECT_EQ(objects_.search.requestUrl, Site().address() + "/?s=%53%69%6C%76%65%72&p=1");
        EXPECT_TRUE(ui::IsControlDisabled(window.previousPageButton));
        EXPECT_FALSE(ui::IsControlDisabled(window.nextPageButton));
        // rfind with position 0 can match only at the very start, so 0 means "begins with" and a
        // mismatch gives npos. Rows and columns count from 1; column 7 holds the link.
        EXPECT_EQ(ui::GetListCellText(window.resultList, 1, 7).rfind("magnet:?", 0), 0u);
    });
}

TEST_F(MainWindowBindings, EnterInTheKeywordBoxSearchesAsTheButtonDoes) {
    Run([this](const MainWindow& window) {
        // Key_Return is the main Enter key; the keypad's own key, Key_Enter, is not pressed here.
        QTest::keyClick(Widget(window.keywordEdit), Qt::Key_Return);
        EXPECT_GT(ui::GetListRowCount(window.resultList), 0);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), kPageOne);
        EXPECT_EQ(objects_.search.requestUrl, Site().address() + "/?s=%53%69%6C%76%65%72&p=1");
    });
}

TEST_F(MainWindowBindings, PageButtonsStepThroughThePages) {
    Run([this](const MainWindow& window) {
        Click(window.searchButton);
        // The page buttons start disabled, so this click depends on the search above having
        // enabled the next button.
        Click(window.nextPageButton);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), kPageTwo);
        EXPECT_EQ(objects_.search.requestUrl, Site().address() + "/?s=%53%69%6C%76%65%72&p=2");
        EXPECT_FALSE(ui::IsControlDisabled(window.previousPageButton));
        Click(window.previousPageButton);
        EXPECT_EQ(ui::GetLabelText(window.pageLabel), kPageOne);
        EXPECT_EQ(objects_.search.requestUrl, Site().address() + "/?s=%53%69%6C%76%65%72&p=1");
        // Back on page 1 the button must be disabled again, which shows that its state follows the
        // page and is not just switched on once.
        EXPECT_TRUE(ui::IsControlDisabled(window.previousPageButton));
    });
}

// What the row menu showed: its captions and where it opened, in screen pixels.
struct ShownMenu {
    // Also serves as the sign that the menu was seen: OpenAndChoose waits until this is no longer
    // empty.
    QStringList captions;
    QPoint at;
};

// Runs `open`, and once the row menu is open picks the item with the caption.
ShownMenu OpenAndChoose(const std::function<void()>& open, const QString& caption) {
    ShownMenu shown;
    // The timer has to run before `open` is called, since `open` may not return until the menu has
    // closed. Its ticks arrive in a nested event loop too.
    auto* watcher = new QTimer(qApp);
    watcher->setInterval(10);
    QObject::connect(watcher, &QTimer::timeout, watcher, [watcher, &shown, caption] {
        // With no popup, or one that is not a QMenu, the cast gives null and the next tick tries
        // again.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        // Stopped before the key is sent, because the chosen command may run an event loop of its
        // own in which this slot would fire again. The deletion is deferred as the timer is still
        // emitting its signal.
        watcher->stop();
        watcher->deleteLater();
        // Position and captions are taken before the choice, while the menu certainly still
        // exists.
        shown.at = menu->pos();
        for (QAction* action : menu->actions()) {
            shown.captions << action->text();
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                // Leaves at once: the key press may have closed the menu, so its action list is
                // not touched again.
                return;
            }
        }
        // No item has the caption. Closing the menu lets the wait below end, and the captions
        // collected show what was offered instead.
        menu->close();
    });
    watcher->start();
    open();
    // Both conditions are needed: without the first, the wait could end before the menu had
    // opened; without the second, it could end while the menu was still up.
    WaitUntil(
        [&] { return !shown.captions.isEmpty() && QApplication::activePopupWidget() == nullptr; });
    return shown;
}

// The result is used without a check by the callers, so the list control has to be a QTreeView.
QTreeView* ListWidget(const MainWindow& window) {
    return qobject_cast<QTreeView*>(Widget(window.resultList));
}

QRect RowArea(const MainWindow& window, int row) {
    QTreeView* list = ListWidget(window);
    // Rows count from 1 here and from 0 in the model, so row 3 is index 2. The rectangle covers
    // the first column's cell only and is in viewport coordinates.
    return list->visualRect(list->model()->index(row - 1, 0));
}

// Right-clicks the row and picks the menu item with the caption; the captions the menu showed.
QStringList RightClickAndChoose(const MainWindow& window, int row, const QString& caption) {
    QTreeView* list = ListWidget(window);
    const QPoint centre = RowArea(window, row).center();
    return OpenAndChoose(
               [&] {
                   // Item views take mouse input on their viewport, and `centre` is already in its
                   // coordinates, so no mapping is needed.
                   QTest::mousePress(list->viewport(), Qt::RightButton, {}, centre);
                   QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, centre);
               },
               caption)
        .captions;
}

const QStringList kFirstItems = {QStringLiteral("在线播放视频"), QStringLiteral("复制下载地址")};

TEST_F(MainWindowBindings, RightClickOpensTheRowMenuAndCopyPutsTheMagnetLinkOnTheClipboard) {
    Run([](const MainWindow& window) {
        Click(window.searchButton);
        ASSERT_GE(ui::GetListRowCount(window.resultList), 2);
        // A known text beforehand, so a link left from an earlier copy cannot make the check pass.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        const QStringList shown = RightClickAndChoose(window, 2, QStringLiteral("复制下载地址"));
        // The two commands in their order, then the hand-off to the torrent client.
        EXPECT_EQ(shown, kFirstItems + QStringList{QStringLiteral("用下载工具打开")});
        // The right click must also have selected the row, as nothing else in this test selects
        // one.
        EXPECT_EQ(ui::GetSelectedListRow(window.resultList), 2);
        EXPECT_EQ(QApplication::clipboard()->text(),
                  Unicode(ui::GetListCellText(window.resultList, 2, 7)));
    });
}

// Reads the cells in the order shown at the moment of the call, so calls before and after a sort
// can be compared. An empty list gives an empty vector.
std::vector<std::string> Column(const MainWindow& window, int column) {
    std::vector<std::string> cells;
    for (int row = 1; row <= ui::GetListRowCount(window.resultList); ++row) {
        cells.push_back(ui::GetListCellText(window.resultList, row, column));
    }
    return cells;
}

// Both strings stay empty if the player never opened.
struct PlayedRow {
    std::string link;
    std::string name;
};

// Right-clicks the row and chooses "在线播放视频"; what the player got. The player is closed and
// its closing confirmed from inside its loop.
PlayedRow RightClickAndPlay(MainWindowObjects& objects, const MainWindow& window, int row) {
    PlayedRow played;
    // Started before the menu choice, because the choice may not return while the player is open.
    auto* closer = new QTimer(qApp);
    closer->setInterval(20);
    QObject::connect(closer, &QTimer::timeout, closer, [&objects, &played, closer] {
        if (!ui::IsWindowAlive(objects.player.HostWindow())) {
            return;
        }
        // Stopped first, so that the confirmation's own event loop cannot bring a second tick in
        // here.
        closer->stop();
        closer->deleteLater();
        // Copied while the player is still open, as `objects.selection` is shared and may change
        // later.
        played = {objects.selection.magnetLink, objects.selection.name};
        // The answer is arranged before the close is requested, since that request may block until
        // the confirmation box is answered.
        AnswerNextBox(Answer::Yes);
        ui::RequestWindowClose(objects.player.HostWindow());
    });
    closer->start();
    RightClickAndChoose(window, row, QStringLiteral("在线播放视频"));
    // The caller goes on to use the main window, so the player must be gone first.
    WaitUntil([&objects] { return !ui::IsWindowAlive(objects.player.HostWindow()); });
    return played;
}

TEST_F(MainWindowBindings, InTheSortedListCopyAndPlayActOnTheRowPicked) {
    Run([this](const MainWindow& window) {
        Click(window.searchButton);
        ASSERT_GE(ui::GetListRowCount(window.resultList), 4);
        const std::vector<std::string> siteOrder = Column(window, 7);
        ClickColumnCaption(ListWidget(window), 4);
        ClickColumnCaption(ListWidget(window), 4);  // "文件大小", largest first
        std::vector<double> sizes;
        for (const std::string& cell : Column(window, 4)) {
            // A size that cannot be read counts as -1 and so belongs at the end of a largest-first
            // list.
            sizes.push_back(SizeOrder(cell).value_or(-1));
        }
        // Walking backwards turns "largest first" into ascending order: 700, 20, -1 is read as -1,
        // 20, 700. Equal sizes may stand side by side.
        EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend())) << "largest first";
        // If sorting changed nothing, acting on the wrong row through the old order would go
        // unnoticed below.
        ASSERT_NE(Column(window, 7), siteOrder) << "the demo page is not already in size order";

        RightClickAndChoose(window, 3, QStringLiteral("复制下载地址"));
        EXPECT_EQ(QApplication::clipboard()->text(),
                  Unicode(ui::GetListCellText(window.resultList, 3, 7)));

        const PlayedRow played = RightClickAndPlay(objects_, window, 2);
        EXPECT_EQ(played.link, ui::GetListCellText(window.resultList, 2, 7));
        EXPECT_EQ(played.name, ui::GetListCellText(window.resultList, 2, 1));

        // Going to page 2 and back loads page 1 anew; the size order chosen earlier must not carry
        // over.
        Click(window.nextPageButton);
        Click(window.previousPageButton);
        EXPECT_EQ(Column(window, 7), siteOrder) << "a new page shows the site's order";
    });
}

TEST_F(MainWindowBindings, SeveralRowsCopiedOneALinePlayedByTheRowClickedAndOneRowCopiedExactly) {
    Run([this](const MainWindow& window) {
        Click(window.searchButton);
        ASSERT_GE(ui::GetListRowCount(window.resultList), 4);
        QWidget* viewport = ListWidget(window)->viewport();
        // The plain click selects row 1 alone and the Ctrl clicks add rows 4 and 2. They are
        // picked out of order so that the copy can be seen to follow the list's order, 1, 2, 4.
        ClickAt(viewport, RowArea(window, 1).center(), 1);
        ClickAt(viewport, RowArea(window, 4).center(), 1, Qt::ControlModifier);
        ClickAt(viewport, RowArea(window, 2).center(), 1, Qt::ControlModifier);
        // Row 4 is already selected, so the right click must leave all three rows selected.
        const QStringList shown = RightClickAndChoose(window, 4, QStringLiteral("复制下载地址"));
        EXPECT_EQ(shown.mid(0, 2), kFirstItems);
        EXPECT_EQ(ui::GetSelectedListRows(window.resultList), (std::vector<int>{1, 2, 4}));
        const auto link = [&](int row) {
            return Unicode(ui::GetListCellText(window.resultList, row, 7));
        };
        // The line breaks stand between links only; there is none after the last.
        EXPECT_EQ(QApplication::clipboard()->text(),
                  link(1) + QLatin1Char('\n') + link(2) + QLatin1Char('\n') + link(4));
        EXPECT_EQ(ui::GetPointerNoteText(), Gbk("已复制 3 个下载地址"));

        // Inside the selection, the play acts on the row right-clicked.
        const PlayedRow played = RightClickAndPlay(objects_, window, 2);
        EXPECT_EQ(ui::GetSelectedListRows(window.resultList), (std::vector<int>{1, 2, 4}));
        EXPECT_EQ(played.link, ui::GetListCellText(window.resultList, 2, 7));
        EXPECT_EQ(played.name, ui::GetListCellText(window.resultList, 2, 1));

        // Row 3 lies outside the selection, so right-clicking it replaces the three rows with that
        // one.
        RightClickAndChoose(window, 3, QStringLiteral("复制下载地址"));
        EXPECT_EQ(ui::GetSelectedListRows(window.resultList), (std::vector<int>{3}));
        EXPECT_EQ(QApplication::clipboard()->text(), link(3)) << "exactly the one link";
    });
}

TEST_F(MainWindowBindings, MenuKeyAndShiftF10OpenTheRowMenuAtTheCurrentRowAndCtrlCCopies) {
    Run([](const MainWindow& window) {
        Click(window.searchButton);
        ASSERT_GE(ui::GetListRowCount(window.resultList), 4);
        QTreeView* list = ListWidget(window);
        // The click makes row 1 current, and two Down keys move on to row 3.
        ClickAt(list->viewport(), RowArea(window, 1).center(), 1);
        KeyTo(list, Qt::Key_Down);
        KeyTo(list, Qt::Key_Down);
        const QRect row3 = RowArea(window, 3);
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
            // Reset in each round, so the second key cannot pass on the link copied by the first.
            QApplication::clipboard()->setText(QStringLiteral("before"));
            const ShownMenu shown = OpenAndChoose(
                [&, key = key, modifiers = modifiers] { KeyTo(list, key, modifiers); },
                QStringLiteral("复制下载地址"));
            EXPECT_EQ(shown.captions.mid(0, 2), kFirstItems);
            const QRect rowOnScreen(list->viewport()->mapToGlobal(row3.topLeft()), row3.size());
            // One extra pixel at the bottom admits a menu opened directly below the row: a row
            // covering y 100 to 119 also accepts 120.
            EXPECT_TRUE(rowOnScreen.adjusted(0, 0, 0, 1).contains(shown.at))
                << "opened at the current row, not at the pointer";
            EXPECT_EQ(QApplication::clipboard()->text(),
                      Unicode(ui::GetListCellText(window.resultList, 3, 7)));
        }

        // Shift extends the selection from row 3 to rows 3 and 4, which Ctrl+C then copies without
        // a menu.
        KeyTo(list, Qt::Key_Down, Qt::ShiftModifier);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        KeyTo(list, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(),
                  Unicode(ui::GetListCellText(window.resultList, 3, 7) + "\n" +
                          ui::GetListCellText(window.resultList, 4, 7)));
        EXPECT_EQ(ui::GetPointerNoteText(), Gbk("已复制 2 个下载地址"));
    });
}

}  // namespace
}  // namespace varnel::test
