/*
 * Drives a list view, and the popup menus opened over it, through the toolkit's handle functions
 * and simulated mouse and key events, then checks the toolkit's getters against the Qt tree view
 * behind the handle. The toolkit counts rows and columns from 1 and the Qt model from 0, so
 * helpers and checks convert between the two. One fixture makes a window with an empty
 * seven-column list; the keyboard and sorting fixtures fill it and show the window. Painting is
 * judged by comparing grabbed pictures, and what happens later on the event loop is waited for
 * first. Showing a menu blocks until it closes, so whatever is to press its keys must be started
 * beforehand.
 */
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui/test_support.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/popup_menu.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

using namespace ui;

// A column as the fixtures add it. The caption is UTF-8 here and goes through G before the toolkit
// gets it, while the Qt side is compared with the UTF-8 itself. A width of 0 hides the column,
// though its cells still hold text.
struct Column {
    const char* caption;
    int width;
};
// The order matters, because the tests name columns by position: 3 is the one sorted by number,
// and 7, of width 0, carries each row's link unseen.
const Column kColumns[] = {{"文件名", 136}, {"添加时间", 90}, {"文件数", 50}, {"文件大小", 70},
                           {"热度", 50},    {"速度", 50},     {"磁力地址", 0}};

// Gives each test a window and a list of its own, with columns but no rows, so row numbers in a
// test start at 1.
class ListViewTest : public testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateHostWindow({}, "list", 100, 100, 460, 310, Show::Now);
        // Other checks depend on these numbers: the geometry is compared as it stands, and 452 is
        // the width that the visible columns must fit into. The last argument asks for no grid
        // lines.
        list_ = CreateListView(window_, 4, 70, 452, 204, 0);
        for (const Column& column : kColumns) {
            AddListColumn(list_, G(column.caption), column.width);
        }
    }
    // The close is only a request and takes effect on the event loop, so the window may still be
    // alive when the call returns. Waiting until its handle is dead keeps it from lingering into
    // the next test.
    void TearDown() override {
        RequestWindowClose(window_);
        WaitUntil([this] { return !IsWindowAlive(window_); });
    }

    // The Qt widget behind the list's handle. The cast gives null if that widget is no QTreeView,
    // which the first test asserts against before anything is read from it.
    QTreeView* View() const { return qobject_cast<QTreeView*>(ControlWidget(list_)); }
    // The middle of the row's cell in the first column, in viewport pixels; row 3 is model row 2.
    // The point follows the scroll position, so a row scrolled out of sight gives a point outside
    // the viewport, where a click would miss it.
    QPoint RowCentre(int row) const {
        return View()->visualRect(View()->model()->index(row - 1, 0)).center();
    }
    // Appends rows whose name and link end in the same number. That number counts from 1 in each
    // call, while the link goes to whatever row AddListRow returned, so number and row agree only
    // if the list was empty before: added after 2 rows, the first would be row 3 but named 1.
    void AddRows(int count) {
        for (int i = 1; i <= count; ++i) {
            const int row = AddListRow(list_, G("电影") + std::to_string(i));
            SetListCellText(list_, row, 7, "magnet:?xt=urn:btih:" + std::to_string(i));
        }
    }

    // Handles rather than owning objects: TearDown closes the window, and the list made inside it
    // has no closing call of its own.
    WindowHandle window_;
    ListView list_;
};

TEST_F(ListViewTest, ColumnsHaveCaptionsAndWidthsAndZeroHides) {
    QTreeView* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), QRect(4, 70, 452, 204));
    ASSERT_EQ(view->model()->columnCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(view->model()->headerData(i, Qt::Horizontal).toString(),
                  QString::fromUtf8(kColumns[i].caption));
        EXPECT_EQ(view->isColumnHidden(i), kColumns[i].width == 0) << i;
        // Qt reports a size of 0 for a hidden section, so only the shown columns have a width
        // worth comparing.
        if (kColumns[i].width > 0) {
            EXPECT_EQ(view->header()->sectionSize(i), kColumns[i].width) << i;
        }
    }
    EXPECT_EQ(view->textElideMode(), Qt::ElideRight);
}

// The six columns (446 px) fit the 452 px list inside its frame. Beside the vertical scroll bar
// the name column gives up what they lack, and gets it back when the bar goes; only columns
// wider than the list bring the horizontal bar.
TEST_F(ListViewTest, NoHorizontalScrollBarWhileTheColumnsFit) {
    QTreeView* view = View();
    // Forty rows are far more than 204 px of height can show, which is what brings the vertical
    // bar and narrows the viewport.
    AddRows(40);
    ASSERT_TRUE(WaitUntil([&] { return view->verticalScrollBar()->isVisible(); }));
    // The bar can be visible before the columns have been fitted to the narrower viewport, so
    // queued work runs before anything is measured.
    QApplication::processEvents();
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    EXPECT_LE(view->header()->length(), view->viewport()->width());
    // Indexes 1 to 5 are the visible columns after the name; index 6 is the hidden one. None of
    // them may pay for the scroll bar.
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(view->header()->sectionSize(i), kColumns[i].width) << i;
    }
    // The name column loses exactly what is lacking. With a viewport of 436 px, for example, it
    // would be 136 - (446 - 436) = 126 px wide.
    EXPECT_EQ(view->header()->sectionSize(0), 136 - (446 - view->viewport()->width()));

    ClearListRows(list_);
    ASSERT_TRUE(WaitUntil([&] { return !view->verticalScrollBar()->isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(view->header()->sectionSize(0), 136);
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
}

TEST_F(ListViewTest, ColumnsWiderThanTheListBringTheHorizontalScrollBar) {
    // The fixture's own columns fit, so a second list is made in the same window. Its columns need
    // 300 + 200 = 500 px of the 452 there are; then the first column must keep its 300 px instead
    // of shrinking, and the list scrolls sideways.
    const ListView wide = CreateListView(window_, 4, 70, 452, 204, 0);
    AddListColumn(wide, G("文件名"), 300);
    AddListColumn(wide, G("添加时间"), 200);
    for (int i = 1; i <= 40; ++i) {
        AddListRow(wide, G("电影") + std::to_string(i));
    }
    auto* view = qobject_cast<QTreeView*>(ControlWidget(wide));
    ASSERT_TRUE(WaitUntil([&] { return view->horizontalScrollBar()->isVisible(); }));
    EXPECT_EQ(view->header()->sectionSize(0), 300);
}

// AddListRow returns the number of the row it made, counting from 1. The hidden column 7 is a full
// column to the getter and setter, which is how a row can carry its link without showing it.
TEST_F(ListViewTest, RowsCountFromOneAndHiddenColumnHoldsText) {
    EXPECT_EQ(GetListRowCount(list_), 0);
    EXPECT_EQ(AddListRow(list_, G("第一")), 1);
    EXPECT_EQ(AddListRow(list_, G("第二")), 2);
    SetListCellText(list_, 2, 7, G("magnet:?xt=urn:btih:ABC&dn=體育"));
    SetListCellText(list_, 1, 2, "2024-01-01");
    EXPECT_EQ(GetListCellText(list_, 1, 1), G("第一"));
    EXPECT_EQ(GetListCellText(list_, 2, 1), G("第二"));
    EXPECT_EQ(GetListCellText(list_, 1, 2), "2024-01-01");
    EXPECT_EQ(GetListCellText(list_, 2, 7), G("magnet:?xt=urn:btih:ABC&dn=體育"));
    EXPECT_EQ(GetListRowCount(list_), 2);
}

TEST_F(ListViewTest, CellsGiveBackTheirExactBytesAndShowTheirCharacters) {
    // In GBK 0x81 opens a two-byte character that a space cannot finish, and 0xFF opens none.
    // Converted to Unicode and back, these bytes would not survive, so reading them back unchanged
    // shows that the cell keeps the bytes it was given.
    const std::string invalid = "\x81 \xFF" + G("體");
    AddListRow(list_, G("電影 體育"));
    SetListCellText(list_, 1, 2, invalid);
    // The length is passed so that the string really holds five bytes; built from the literal
    // alone it would already end at the zero, and the cut would not be the list's doing.
    SetListCellText(list_, 1, 3, std::string("ab\0cd", 5));
    EXPECT_EQ(GetListCellText(list_, 1, 2), invalid);
    EXPECT_EQ(GetListCellText(list_, 1, 3), "ab") << "the text ends at its first zero byte";

    const QAbstractItemModel* model = View()->model();
    const QModelIndex name = model->index(0, 0);
    EXPECT_EQ(model->data(name).toString(), QString::fromUtf8("電影 體育"));
    EXPECT_EQ(model->data(name, Qt::ToolTipRole).toString(), QString::fromUtf8("電影 體育"));
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), QStringLiteral("ab"));
}

// Whether the model has told its views, since the spy began, that the cell may have changed.
bool Announced(const QSignalSpy& spy, const QModelIndex& cell) {
    for (const QList<QVariant>& signal : spy) {
        // The first two arguments of dataChanged are the corners of the changed area, both
        // included. One signal may cover several cells: corners (1, 0) and (3, 6) announce cell
        // (2, 2) as well.
        const auto topLeft = signal[0].value<QModelIndex>();
        const auto bottomRight = signal[1].value<QModelIndex>();
        if (topLeft.row() <= cell.row() && cell.row() <= bottomRight.row() &&
            topLeft.column() <= cell.column() && cell.column() <= bottomRight.column()) {
            return true;
        }
    }
    return false;
}

TEST_F(ListViewTest, ViewsHearOfChangedCellsAlsoAfterRowsMoved) {
    AddRows(4);
    QAbstractItemModel* model = View()->model();
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    // The writes are announced later, from the event loop, and the insertion comes before that.
    // The announcement must therefore use the numbers after the move: the cell written as row 2,
    // column 3 is by then row 3, which is model index (2, 2). A signal carrying the old row would
    // not cover it.
    SetListCellText(list_, 2, 3, "x");
    SetListCellText(list_, 3, 2, "y");
    AddListRow(list_, "before", 1);
    ASSERT_TRUE(WaitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_TRUE(Announced(changes, model->index(2, 2))) << "row 2, now row 3";
    EXPECT_TRUE(Announced(changes, model->index(3, 1))) << "row 3, now row 4";

    // With the first announcement out of the way, a further write has to bring one of its own; a
    // list that announced only once would leave its views with old text.
    changes.clear();
    SetListCellText(list_, 5, 1, "z");
    ASSERT_TRUE(WaitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_TRUE(Announced(changes, model->index(4, 0)));
    EXPECT_EQ(GetListCellText(list_, 3, 3), "x");
    EXPECT_EQ(GetListCellText(list_, 5, 1), "z");
}

TEST_F(ListViewTest, RowsInsertedBeforeAPosition) {
    AddListRow(list_, "a");
    AddListRow(list_, "c");
    // The position is the row to insert before, so the new row takes that number. A position past
    // the end appends: 99 in a list of four rows gives row 5.
    EXPECT_EQ(AddListRow(list_, "b", 2), 2);
    EXPECT_EQ(AddListRow(list_, "first", 1), 1);
    EXPECT_EQ(AddListRow(list_, "end", 99), 5);
    const std::vector<std::string> expected = {"first", "a", "b", "c", "end"};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(GetListCellText(list_, row, 1), expected[static_cast<std::size_t>(row - 1)]);
    }
}

TEST_F(ListViewTest, OutOfRangeCellsReadEmptyAndIgnoreWrites) {
    AddRows(2);
    struct Cell {
        int row, column;
    };
    // The list has 2 rows and 7 columns, so row 3 and column 8 are the first ones past the end and
    // 0 lies just before the first. A write there must not add a row or reach a neighbouring cell,
    // which the checks after the loop confirm.
    for (const Cell cell : {Cell{0, 1}, Cell{3, 1}, Cell{-1, 1}, Cell{1, 0}, Cell{1, 8}, Cell{0, 0},
                            Cell{1000, 1000}}) {
        SetListCellText(list_, cell.row, cell.column, "x");
        EXPECT_EQ(GetListCellText(list_, cell.row, cell.column), "")
            << cell.row << "," << cell.column;
    }
    EXPECT_EQ(GetListRowCount(list_), 2);
    EXPECT_EQ(GetListCellText(list_, 1, 1), G("电影1"));
}

TEST_F(ListViewTest, ClearRemovesEveryRowAndTheSelection) {
    AddRows(3);
    SelectListRow(list_, 2);
    EXPECT_EQ(GetSelectedListRow(list_), 2);
    ClearListRows(list_);
    EXPECT_EQ(GetListRowCount(list_), 0);
    EXPECT_EQ(GetSelectedListRow(list_), 0);
    EXPECT_EQ(GetListCellText(list_, 1, 1), "");
    // Clearing takes the rows only; the columns stay, so the list can be filled again without
    // being set up anew.
    EXPECT_EQ(View()->model()->columnCount(), 7);
}

TEST_F(ListViewTest, RightPressSelectsTheRowAndReleaseOverItFires) {
    AddRows(5);
    int clicks = 0;
    // Read inside the handler, because a handler that opens a row's menu relies on the selection
    // having moved by the time it runs.
    std::vector<int> selectedWhenFired;
    SetListRightClickHandler(list_, [&] {
        ++clicks;
        selectedWhenFired.push_back(GetSelectedListRow(list_));
    });
    // In a Qt scroll area the viewport receives the mouse events, so presses go there and not to
    // the view. The helpers' third argument is the button: 1 for the left, 2 for the right.
    QWidget* viewport = View()->viewport();
    EXPECT_EQ(GetSelectedListRow(list_), 0);

    PressAt(viewport, RowCentre(3), 2);
    EXPECT_EQ(GetSelectedListRow(list_), 3) << "the press selects";
    EXPECT_EQ(clicks, 0) << "the press does not fire";
    ReleaseAt(viewport, RowCentre(3), 2);
    EXPECT_EQ(clicks, 1);

    // Pressed on row 2, released over row 4: selected, but no right-click.
    PressAt(viewport, RowCentre(2), 2);
    ReleaseAt(viewport, RowCentre(4), 2);
    EXPECT_EQ(GetSelectedListRow(list_), 2);
    EXPECT_EQ(clicks, 1);

    ClickAt(viewport, RowCentre(5), 2);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(selectedWhenFired, (std::vector<int>{3, 5}));
    EXPECT_EQ(GetListCellText(list_, GetSelectedListRow(list_), 7), "magnet:?xt=urn:btih:5");
}

TEST_F(ListViewTest, RightClickOnTheEmptyAreaClearsTheSelectionAndFires) {
    AddRows(2);
    SelectListRow(list_, 1);
    int clicks = 0;
    SetListRightClickHandler(list_, [&] { ++clicks; });
    QWidget* viewport = View()->viewport();
    // Five pixels above the viewport's bottom is well below the two rows, so the click meets no
    // row.
    ClickAt(viewport, QPoint(100, viewport->height() - 5), 2);
    EXPECT_EQ(GetSelectedListRow(list_), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ListViewTest, LeftClickSelectsWithoutFiring) {
    AddRows(3);
    int clicks = 0;
    SetListRightClickHandler(list_, [&] { ++clicks; });
    ClickAt(View()->viewport(), RowCentre(2), 1);
    EXPECT_EQ(GetSelectedListRow(list_), 2);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ListViewTest, SelectedRowsNameWhatIsSelected) {
    AddRows(3);
    // With nothing selected this list is empty, where GetSelectedListRow answers 0.
    EXPECT_TRUE(GetSelectedListRows(list_).empty());
    ClickAt(View()->viewport(), RowCentre(2), 1);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{2}));
    SelectListRow(list_, 3);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{3}));
    ClearListRows(list_);
    EXPECT_TRUE(GetSelectedListRows(list_).empty());
}

TEST_F(ListViewTest, CtrlShiftClicksAndCtrlASelectSeveralRowsInTheOrderShown) {
    AddRows(6);
    QWidget* viewport = View()->viewport();
    // Rows come in the order shown, not the order clicked: 4 and then 2 give {2, 4}. Shift extends
    // from row 2, the last one pressed, to 5. Ctrl on row 3 then takes it out, so the row last
    // pressed is no longer selected and the single getter must name one that is, here 2.
    ClickAt(viewport, RowCentre(4), 1);
    ClickAt(viewport, RowCentre(2), 1, Qt::ControlModifier);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{2, 4}));
    EXPECT_EQ(GetSelectedListRow(list_), 2) << "the row last pressed";
    ClickAt(viewport, RowCentre(5), 1, Qt::ShiftModifier);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{2, 3, 4, 5}));
    ClickAt(viewport, RowCentre(3), 1, Qt::ControlModifier);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(GetSelectedListRow(list_), 2) << "the row last pressed left the selection";
    KeyTo(View(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ClickAt(viewport, RowCentre(6), 1);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{6}));
}

TEST_F(ListViewTest, RightPressInTheSelectionKeepsItAndOutsideSelectsThatRowAlone) {
    AddRows(6);
    std::vector<int> selectedWhenFired;
    SetListRightClickHandler(list_,
                             [&] { selectedWhenFired.push_back(GetSelectedListRow(list_)); });
    QWidget* viewport = View()->viewport();
    // Rows 2 to 5 are selected by the left button first. A right click on 3 or 5 must leave all
    // four selected and still make GetSelectedListRow name the row under the pointer, so that a
    // handler can act either on that row or on the whole selection.
    ClickAt(viewport, RowCentre(2), 1);
    ClickAt(viewport, RowCentre(5), 1, Qt::ShiftModifier);

    ClickAt(viewport, RowCentre(3), 2);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{2, 3, 4, 5}));
    ClickAt(viewport, RowCentre(5), 2);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{2, 3, 4, 5}));
    ClickAt(viewport, RowCentre(6), 2);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{6}));
    EXPECT_EQ(selectedWhenFired, (std::vector<int>{3, 5, 6})) << "the row right-clicked";
}

TEST_F(ListViewTest, SelectListRowOutOfRangeLeavesTheSelection) {
    AddRows(3);
    // Row 4 of three and row -1 are ignored, so row 2 stays selected. 0 is no row either but has a
    // meaning of its own: it clears the selection.
    SelectListRow(list_, 2);
    SelectListRow(list_, 4);
    SelectListRow(list_, -1);
    EXPECT_EQ(GetSelectedListRow(list_), 2);
    SelectListRow(list_, 0);
    EXPECT_EQ(GetSelectedListRow(list_), 0);
}

// The viewport as painted now.
QImage ViewportPicture(QTreeView* view) {
    // grab() has the viewport paint itself into a pixmap, so nothing needs to be read from the
    // screen. The fixed format without alpha lets two pictures be compared pixel by pixel.
    return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether any pixel of the area differs between the two pictures.
bool Differ(const QImage& a, const QImage& b, const QRect& area) {
    // QRect's right() and bottom() are the last pixels inside, hence the <=. The area must lie
    // within both pictures, as a pixel outside them has no defined value.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return true;
            }
        }
    }
    return false;
}

// --- the keyboard --------------------------------------------------------------------------------

class ListKeyboardTest : public ListViewTest {
  protected:
    // The window is shown without animation, brought to the front and the list given the focus,
    // because the focus frame is checked too. The menu handler records row and point at once,
    // since the next key may change both.
    void SetUp() override {
        ListViewTest::SetUp();
        AddRows(6);
        ShowWindowAnimated(window_, WindowEffect::None);
        BringWindowToFront(window_);
        View()->setFocus();
        SetControlEventHandler(list_, kListMenuKeyEvent, [this] {
            menuKeys.push_back(GetSelectedListRow(list_));
            menuPoints.push_back(GetListMenuPoint(list_));
        });
        SetControlEventHandler(list_, kListCopyKeyEvent, [this] { ++copyKeys; });
    }

    // The row's lower left in window pixels, as a menu for it should open.
    WindowPoint RowPoint(int row) const {
        // The cell's rectangle is in viewport pixels; mapTo adds the offsets of the viewport and
        // the list, the header's height among them, to reach the window's pixels.
        const QRect area = View()->visualRect(View()->model()->index(row - 1, 0));
        const QPoint inWindow = View()->viewport()->mapTo(View()->window(), area.bottomLeft());
        return {inWindow.x(), inWindow.y()};
    }

    // The two lists grow together, one entry for each menu key event: the selected row, 0 for
    // none, and the point where its menu should open.
    std::vector<int> menuKeys;
    std::vector<WindowPoint> menuPoints;
    int copyKeys = 0;
};

TEST_F(ListKeyboardTest, MenuKeyAndShiftF10SelectTheCurrentRowAndSayWhereItsMenuOpens) {
    QWidget* viewport = View()->viewport();
    // The click makes row 2 current and two presses of Down make it row 4, so both ways of asking
    // for the menu must name 4.
    ClickAt(viewport, RowCentre(2), 1);
    KeyTo(View(), Qt::Key_Down);
    KeyTo(View(), Qt::Key_Down);
    KeyTo(View(), Qt::Key_Menu);
    KeyTo(View(), Qt::Key_F10, Qt::ShiftModifier);
    KeyTo(View(), Qt::Key_F10);  // F10 alone opens nothing
    EXPECT_EQ(menuKeys, (std::vector<int>{4, 4}));
    ASSERT_EQ(menuPoints.size(), 2U);
    const WindowPoint row = RowPoint(4);
    EXPECT_EQ(menuPoints[0].y, row.y) << "at the row";
    EXPECT_GT(menuPoints[0].x, row.x);
    // The menu opens a little inside the row; the exact inset is left open, as long as it is under
    // 40 px.
    EXPECT_LT(menuPoints[0].x, row.x + 40);

    // Inside a selection of several rows the key keeps it and names the current row; a current
    // row moved outside it with Ctrl held is selected alone.
    ClickAt(viewport, RowCentre(2), 1);
    ClickAt(viewport, RowCentre(5), 1, Qt::ShiftModifier);
    KeyTo(View(), Qt::Key_Menu);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(menuKeys.back(), 5);
    // With Ctrl held, Down moves the current row from 5 to 6 and leaves 2 to 5 selected. The menu
    // key then finds the current row outside the selection and selects row 6 alone.
    KeyTo(View(), Qt::Key_Down, Qt::ControlModifier);
    KeyTo(View(), Qt::Key_Menu);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{6}));
    EXPECT_EQ(menuKeys.back(), 6);
}

TEST_F(ListKeyboardTest, MenuKeyWithoutACurrentRowOpensAtTheListsTopLeftWithNothingSelected) {
    // No row is left to be current, so the handler sees 0 and the menu point falls back to the
    // viewport's corner, which lies below the captions.
    ClearListRows(list_);
    KeyTo(View(), Qt::Key_Menu);
    ASSERT_EQ(menuKeys, (std::vector<int>{0}));
    const QPoint topLeft = View()->viewport()->mapTo(View()->window(), QPoint(0, 0));
    EXPECT_EQ(menuPoints.back(), (WindowPoint{topLeft.x(), topLeft.y()}));
}

TEST_F(ListKeyboardTest, CtrlCIsTheListsCopyKeyAndLeavesTheClipboardToItsHandler) {
    // QAbstractItemView answers Ctrl+C by itself with the current cell's text. A known text put on
    // the clipboard first would be replaced if that still happened.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ClickAt(View()->viewport(), RowCentre(3), 1);
    KeyTo(View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copyKeys, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"))
        << "the view's own copy of the cell's text is not made";
    KeyTo(View(), Qt::Key_C);
    EXPECT_EQ(copyKeys, 1);
}

TEST_F(ListKeyboardTest, TheCurrentRowShowsAFocusFrameWhileTheListHasTheFocus) {
    ClickAt(View()->viewport(), RowCentre(3), 1);
    // The two pictures must differ in the focus alone, so the list has to have the focus for
    // certain before the first one is taken.
    ASSERT_TRUE(WaitUntil([this] { return View()->hasFocus(); }));
    ProcessEventsFor(20);
    const QImage focused = ViewportPicture(View());
    View()->clearFocus();
    ProcessEventsFor(20);
    const QImage unfocused = ViewportPicture(View());
    const QRect row3 = View()->visualRect(View()->model()->index(2, 0));
    // The frame's dots along the row's top and at its left end, and on no other row.
    const auto framed = [this](const QImage& picture, const QRect& area) {
        int dots = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // Only pixels of exactly this colour count, so text and the selection's fill do
                // not add to the number.
                dots += picture.pixel(x, y) == qRgb(0x0b, 0x3a, 0x66) ? 1 : 0;
            }
        }
        return dots;
    };
    const int width = View()->viewport()->width();
    // The strip from x = 300 to 399 lies over columns 4 to 6, which begin at 136 + 90 + 50 = 276
    // and are empty here, so no text can disturb the count. More than 10 dots in 100 pixels leaves
    // room for the gaps of a dotted line.
    EXPECT_GT(framed(focused, QRect(300, row3.top(), 100, 1)), 10);
    EXPECT_GT(framed(focused, QRect(0, row3.top(), 1, row3.height())), 4);
    EXPECT_EQ(framed(unfocused, QRect(0, row3.top(), width, row3.height())), 0);
    const QRect row1 = View()->visualRect(View()->model()->index(0, 0));
    EXPECT_EQ(framed(focused, QRect(0, row1.top(), width, row1.height())), 0)
        << "only the current row";
}

// --- sorting -------------------------------------------------------------------------------------

class ListSortTest : public ListViewTest {
  protected:
    // Names, and in column 3 numbers with one cell that does not read as one.
    void SetUp() override {
        ListViewTest::SetUp();
        // nullopt means that the cell has no key. Both conditions are needed before std::stod: it
        // throws on an empty text and on "x", and it would read "7x" as 7. An empty cell passes
        // the search for other characters, so it is tested by itself.
        SetListColumnSortKey(list_, 3, [](const std::string& cell) -> std::optional<double> {
            if (cell.empty() || cell.find_first_not_of("0123456789") != std::string::npos) {
                return std::nullopt;
            }
            return std::stod(cell);
        });
        // The rows are chosen for their edge cases: two cells of 7 make a tie, "x" has no key, one
        // name is empty, and 100 would come before 2 if the numbers were compared as text. The
        // order here is the order of arrival that ties fall back on.
        const std::pair<const char*, const char*> rows[] = {
            {"电影10", "7"}, {"beta", "x"},    {"电影2", "30"},
            {"", "7"},       {"Alpha", "100"}, {"阿甘", "2"},
        };
        for (const auto& [name, count] : rows) {
            const int row = AddListRow(list_, G(name));
            SetListCellText(list_, row, 3, count);
            // The hidden link repeats count and name, so reading column 7 after a sort tells
            // whether a row's cells have moved together.
            SetListCellText(list_, row, 7, "magnet:?dn=" + std::string(count) + G(name));
        }
        ShowWindowAnimated(window_, WindowEffect::None);
    }

    // The caption is numbered from 1 like the toolkit's columns; caption 1 is section 0 of the Qt
    // header.
    void ClickCaption(int column) { ClickColumnCaption(View(), column); }

    // The column's cells from the top row down, read through the toolkit in its own numbering.
    // Inside this class the name hides the struct Column.
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> cells;
        for (int row = 1; row <= GetListRowCount(list_); ++row) {
            cells.push_back(GetListCellText(list_, row, column));
        }
        return cells;
    }
    std::vector<std::string> Names() const { return Column(1); }
    // What the view paints, top row first.
    std::vector<QString> ShownNames() const {
        // Goes through the Qt model and not the toolkit's getter, so that a difference between
        // what is shown and what the row numbers name would come out.
        std::vector<QString> names;
        for (int row = 0; row < View()->model()->rowCount(); ++row) {
            names.push_back(View()->model()->index(row, 0).data().toString());
        }
        return names;
    }
    std::vector<std::string> Gs(std::initializer_list<const char*> texts) const {
        // Converts the expected texts as the names were converted when added, so the two compare
        // byte for byte.
        std::vector<std::string> out;
        for (const char* text : texts) {
            out.push_back(G(text));
        }
        return out;
    }
};

TEST_F(ListSortTest, ACaptionClickSortsByTheTextAsAPersonReadsItAndASecondReverses) {
    ClickCaption(1);
    EXPECT_EQ(View()->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(View()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(Names(), Gs({"阿甘", "电影2", "电影10", "Alpha", "beta", ""}))
        << "Chinese by its reading and before Latin letters, numbers by value, case ignored, the "
           "empty cell last";
    EXPECT_EQ(ShownNames().front(), QString::fromUtf8("阿甘"));
    ClickCaption(1);
    EXPECT_EQ(View()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Only the cells with text change direction; the empty one stays last both ways.
    EXPECT_EQ(Names(), Gs({"beta", "Alpha", "电影10", "电影2", "阿甘", ""}));
}

TEST_F(ListSortTest, AKeyedColumnSortsByItsKeyWithCellsWithoutOneLastAndTiesInArrivalOrder) {
    ClickCaption(3);
    // The two rows of 7 keep their order of arrival, 电影10 before the empty name, and they keep it
    // downwards too. The descending order is therefore not the ascending one read backwards, and
    // "x" stays at the end of both.
    EXPECT_EQ(Column(3), (std::vector<std::string>{"2", "7", "7", "30", "100", "x"}));
    EXPECT_EQ(Names(), Gs({"阿甘", "电影10", "", "电影2", "Alpha", "beta"}));
    ClickCaption(3);
    EXPECT_EQ(Column(3), (std::vector<std::string>{"100", "30", "7", "7", "2", "x"}));
    EXPECT_EQ(Names(), Gs({"Alpha", "电影2", "电影10", "", "阿甘", "beta"}));
    // Another caption starts upwards again.
    ClickCaption(1);
    EXPECT_EQ(View()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(Names().front(), G("阿甘"));
}

TEST_F(ListSortTest, RowNumbersNameTheRowsAsShownAndTheSelectionMovesWithItsRows) {
    QWidget* viewport = View()->viewport();
    ClickAt(viewport, RowCentre(3), 1);                       // 电影2, 30
    ClickAt(viewport, RowCentre(5), 1, Qt::ControlModifier);  // Alpha, 100
    // By count the rows become 2, 7, 7, 30, 100, x, so the two selected ones move from 3 and 5 to
    // 4 and 5. The current row goes with its cells as well: Alpha was pressed last and is row 5
    // again. Reversed, the pair is at 1 and 2.
    ClickCaption(3);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{4, 5}));
    EXPECT_EQ(GetSelectedListRow(list_), 5);
    EXPECT_EQ(GetListCellText(list_, 5, 7), "magnet:?dn=100Alpha") << "cells move whole";
    EXPECT_EQ(GetListCellText(list_, 4, 7), "magnet:?dn=30" + G("电影2"));

    ClickCaption(3);
    EXPECT_EQ(GetSelectedListRows(list_), (std::vector<int>{1, 2}));
    // The row under the pointer is the row the toolkit names.
    std::vector<std::string> clicked;
    SetListRightClickHandler(
        list_, [&] { clicked.push_back(GetListCellText(list_, GetSelectedListRow(list_), 7)); });
    ClickAt(viewport, RowCentre(5), 2);
    EXPECT_EQ(clicked, (std::vector<std::string>{"magnet:?dn=2" + G("阿甘")}));
    // A write uses the numbers as shown, too: row 5 is now the one with count 2. The list is
    // sorted by column 3, so a new name in column 1 does not move the row.
    SetListCellText(list_, 5, 1, G("改名"));
    EXPECT_EQ(ShownNames()[4], QString::fromUtf8("改名"));
}

TEST_F(ListSortTest, ClearingTheRowsEndsTheOrderAndNewRowsKeepTheirOrder) {
    ClickCaption(1);
    ClearListRows(list_);
    EXPECT_EQ(View()->header()->sortIndicatorSection(), -1);
    // The names arrive as yi, bing, jia, which is neither the ascending nor the descending order,
    // so a sort still in force after the clearing would show.
    for (const char* name : {"乙", "丙", "甲"}) {
        AddListRow(list_, G(name));
    }
    EXPECT_EQ(Names(), Gs({"乙", "丙", "甲"}));
    ClickCaption(1);
    // Clearing has to forget the earlier click as well; otherwise this one would count as the
    // second on the same caption and sort downwards.
    EXPECT_EQ(View()->header()->sortIndicatorOrder(), Qt::AscendingOrder) << "upwards afresh";
    EXPECT_EQ(Names(), Gs({"丙", "甲", "乙"})) << "bing, jia, yi";
}

TEST_F(ListViewTest, EmptyTextIsReadBackAndIsNoRow) {
    const std::string text = G("无法连接搜索网站（连接被拒绝）") + "\n127.0.0.1:8808";
    SetListEmptyText(list_, text);
    EXPECT_EQ(GetListEmptyText(list_), text);
    EXPECT_EQ(GetListRowCount(list_), 0);
    EXPECT_EQ(GetSelectedListRow(list_), 0);
    // The text is no item of the model, so row counts, cells and the selection cannot take it for
    // a hit.
    EXPECT_EQ(View()->model()->rowCount(), 0);
    AddRows(2);
    EXPECT_EQ(GetListRowCount(list_), 2);
    EXPECT_EQ(GetListCellText(list_, 1, 1), G("电影1"));
    EXPECT_EQ(GetListEmptyText(list_), text) << "kept for when the rows are cleared";
}

TEST_F(ListViewTest, EmptyTextIsPaintedInTheMiddleInGreyAndGoesWithTheFirstRow) {
    QTreeView* view = View();
    ProcessEventsFor(20);
    const QImage blank = ViewportPicture(view);
    SetListEmptyText(list_, G("没有找到结果"));
    const QImage withText = ViewportPicture(view);
    const QRect all = withText.rect();
    // Half the width and a third of the height, in the centre: a viewport of 448 by 180 would give
    // x 112, y 60, 224 wide and 60 high. The top quarter is checked separately and must stay as it
    // was.
    const QRect middle(all.width() / 4, all.height() / 3, all.width() / 2, all.height() / 3);
    EXPECT_TRUE(Differ(blank, withText, middle)) << "no text in the middle";
    EXPECT_FALSE(Differ(blank, withText, QRect(0, 0, all.width(), all.height() / 4)))
        << "text outside the middle";
    // The text's darkest pixel is a quiet grey: neither black nor coloured.
    int darkest = 255;
    QColor ink;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor pixel = withText.pixelColor(x, y);
            // value() is the largest of red, green and blue, so a strong colour can count as
            // bright. That is why the saturation is checked as well as the darkness.
            if (pixel.value() < darkest) {
                darkest = pixel.value();
                ink = pixel;
            }
        }
    }
    EXPECT_GT(darkest, 80);
    EXPECT_LT(ink.saturation(), 80);

    AddRows(1);
    ProcessEventsFor(20);
    const QImage withRow = ViewportPicture(view);
    // The text was still set while the row was painted. If taking it away now changes no pixel, it
    // was not being painted under the row.
    SetListEmptyText(list_, "");
    EXPECT_FALSE(Differ(withRow, ViewportPicture(view), all)) << "the text shows under a row";
}

TEST_F(ListViewTest, BusyEmptyTextTurnsItsSpinnerOnTheEventLoop) {
    PaintCounter paints(View()->viewport());
    SetListEmptyText(list_, G("正在搜索…"), EmptyListLook::Busy);
    ProcessEventsFor(50);
    const QImage first = ViewportPicture(View());
    // Taking the picture paints the viewport as well, so the count starts again after it. Nothing
    // is changed from here on, so further paints must come from the spinner turning.
    paints.count = 0;
    EXPECT_TRUE(WaitUntil([&paints] { return paints.count >= 3; })) << "the spinner stands still";
    EXPECT_TRUE(Differ(first, ViewportPicture(View()), first.rect()));

    paints.count = 0;
    SetListEmptyText(list_, G("没有找到结果"));
    // The new text is due one repaint, which is waited for, and 50 ms more let any late one pass.
    // Only then does the count start that must stay at 0 for 300 ms; a spinner still running would
    // break it.
    ASSERT_TRUE(WaitUntil([&paints] { return paints.count >= 1; })) << "the text is not painted";
    ProcessEventsFor(50);
    paints.count = 0;
    ProcessEventsFor(300);
    EXPECT_EQ(paints.count, 0) << "a quiet text repaints by itself";
}

TEST(ListViewGrid, LinesFollowTheFlags) {
    const WindowHandle window = CreateHostWindow({}, "grid", 0, 0, 400, 200, Show::Now);
    for (const int flags : {0, kGridRows, kGridColumns, kGridRows | kGridColumns}) {
        // The lists lie on top of one another in one window, which does no harm because each
        // viewport is grabbed by itself.
        const ListView list = CreateListView(window, 0, 0, 400, 200, flags);
        AddListColumn(list, "a", 100);
        AddListColumn(list, "b", 100);
        AddListRow(list, "");
        AddListRow(list, "");
        auto* view = qobject_cast<QTreeView*>(ControlWidget(list));
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        const QImage image = view->viewport()->grab().toImage();
        const auto dark = [&image](int x, int y) {
            return image.pixelColor(x, y).lightness() < 235;
        };
        // A row's line is the last pixel line of its cells, and a column's line the last pixel of
        // its 100 px, x = 99. The cells are empty, so the point in the middle of the first one
        // must be light whatever the flags.
        EXPECT_EQ(dark(50, cell.bottom()), (flags & kGridRows) != 0) << flags;
        EXPECT_EQ(dark(99, cell.center().y()), (flags & kGridColumns) != 0) << flags;
        EXPECT_FALSE(dark(50, cell.center().y())) << flags;
    }
    RequestWindowClose(window);
}

TEST_F(ListViewTest, StaleListHandleIsHarmless) {
    // A number that belongs to no control. The calls must do nothing and give their answer for
    // nothing, 0 or an empty value, because a handle can outlive its list.
    const ListView stale{{424242}};
    AddListColumn(stale, "x", 10);
    EXPECT_EQ(AddListRow(stale, "x"), 0);
    SetListCellText(stale, 1, 1, "x");
    EXPECT_EQ(GetListCellText(stale, 1, 1), "");
    EXPECT_EQ(GetListRowCount(stale), 0);
    EXPECT_EQ(GetSelectedListRow(stale), 0);
    EXPECT_TRUE(GetSelectedListRows(stale).empty());
    SelectListRow(stale, 1);
    ClearListRows(stale);
    SetListRightClickHandler(stale, [] {});
}

// --- popup menus -------------------------------------------------------------------------------

QMenu* OpenMenu() {
    // Null when no popup is open, and also when the open popup is not a menu.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Once the menu is open, chooses an item with the keyboard (Down moves to the next item).
void ChooseWhenOpen(int downs) {
    // Has to be called before the menu is shown: ShowPopupMenu returns only after the menu has
    // closed, and the timer ticks in the event loop that runs meanwhile. The timer belongs to the
    // application, as this function has long returned by then.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, downs] {
        QMenu* menu = OpenMenu();
        if (menu == nullptr || !menu->isVisible()) {
            return;
        }
        // Stopped before the keys are sent, since they may run further events and another tick
        // would press them again. It is deleted later because it is still in the middle of its own
        // signal.
        poll->stop();
        poll->deleteLater();
        for (int i = 0; i < downs; ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
        }
        // A negative count skips the Down loop and leaves the menu with Escape, choosing nothing.
        QTest::keyClick(menu, downs < 0 ? Qt::Key_Escape : Qt::Key_Return);
    });
    poll->start(10);
}

TEST_F(ListViewTest, PopupMenuRunsTheChosenItemAfterClosing) {
    PopupMenu menu;
    EXPECT_FALSE(menu);
    std::vector<std::string> log;
    AddMenuItem(menu, G("在线播放视频"), [&] {
        // Notes whether the menu is still up while the item's action runs; an action that opens a
        // window or dialog should not find the popup in its way.
        log.push_back(OpenMenu() == nullptr ? "play, menu closed" : "play, menu open");
    });
    EXPECT_TRUE(menu) << "made on its first item";
    const PopupMenu first = menu;
    AddMenuItem(menu, G("复制下载地址"), [&] {
        log.push_back(OpenMenu() == nullptr ? "copy, menu closed" : "copy, menu open");
    });
    EXPECT_EQ(menu, first);
    auto* widget = qobject_cast<QMenu*>(ControlWidget(menu));
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->actions().size(), 2);
    EXPECT_EQ(widget->actions()[0]->text(), QString::fromUtf8("在线播放视频"));
    EXPECT_EQ(widget->actions()[1]->text(), QString::fromUtf8("复制下载地址"));

    struct Case {
        int downs;
        std::vector<std::string> expected;
    };
    // One Down reaches the first item and two the second; -1 is Escape, after which no action may
    // run. The log is read straight after ShowPopupMenu, so the action must have run before that
    // returns.
    const Case cases[] = {{1, {"play, menu closed"}}, {2, {"copy, menu closed"}}, {-1, {}}};
    for (const Case& c : cases) {
        log.clear();
        ChooseWhenOpen(c.downs);
        ShowPopupMenu(menu, window_);
        EXPECT_EQ(log, c.expected) << c.downs;
    }
}

// A popup of the window it opens over, which the window system places there (on Wayland a popup
// without its window is a window of its own).
TEST_F(ListViewTest, PopupMenuOpensAtTheCursorOrAtTheGivenPointAsAPopupOfItsWindow) {
    PopupMenu menu;
    AddMenuItem(menu, "item", [] {});
    QPoint openedAt;
    QWindow* openedOver = nullptr;
    const auto recordAndClose = [&] {
        // Polls as ChooseWhenOpen does, but notes place and parent before Escape closes the menu.
        // The pointer to the timer is captured by value because it ends with the outer lambda; the
        // two results are locals of the test, which outlive the wait.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &openedAt, &openedOver] {
            if (QMenu* open = OpenMenu(); open != nullptr && open->isVisible()) {
                poll->stop();
                poll->deleteLater();
                openedAt = open->pos();
                openedOver = open->windowHandle()->transientParent();
                QTest::keyClick(open, Qt::Key_Escape);
            }
        });
        poll->start(10);
    };
    QCursor::setPos(200, 150);
    recordAndClose();
    ShowPopupMenu(menu, window_);
    // Compared with the position read back, not with 200, 150, since not every platform lets a
    // program move the cursor.
    EXPECT_EQ(openedAt, QCursor::pos());

    recordAndClose();
    ShowPopupMenu(menu, window_, 30, 40);
    EXPECT_EQ(openedAt, WindowWidget(window_)->mapToGlobal(QPoint(30, 40)));
    EXPECT_EQ(openedOver, WindowWidget(window_)->windowHandle());
}

TEST_F(ListViewTest, RightClickOpensTheRowMenuForTheRowClicked) {
    AddRows(4);
    PopupMenu menu;
    std::string copied;
    AddMenuItem(menu, G("复制下载地址"),
                [&] { copied = GetListCellText(list_, GetSelectedListRow(list_), 7); });
    SetListRightClickHandler(list_, [&] { ShowPopupMenu(menu, window_); });
    // The timer must be running before the click, because the click does not return until the menu
    // has closed. Within it the press selects row 3, the release calls the handler, the handler
    // opens the menu, and the chosen item reads the link of the selected row.
    ChooseWhenOpen(1);
    ClickAt(View()->viewport(), RowCentre(3), 2);
    EXPECT_EQ(copied, "magnet:?xt=urn:btih:3");
}

// --- what lies under the list -------------------------------------------------------------------

ByteBuffer PngBytes(const QImage& image) {
    // The picture is encoded in memory, as a skin is handed over in its encoded form and not as
    // pixels.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return ByteBuffer(bytes.begin(), bytes.end());
}

ByteBuffer ProgramSkin() {
    // The path is built from the source directory, so the working directory does not matter.
    QFile file(QStringLiteral(VARNEL_SOURCE_DIR "/res/0.png"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return ByteBuffer(bytes.begin(), bytes.end());
}

// A skin of other colours, darker at the bottom right, so that any stale part shows.
ByteBuffer OtherSkin() {
    // As large as the windows it is applied to. The gradient runs from corner to corner, so a
    // piece copied from the wrong place would have the wrong colours as well.
    QImage image(460, 310, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 460, 310);
    fill.setColorAt(0.0, QColor(0xe8, 0x90, 0x40));
    fill.setColorAt(1.0, QColor(0x30, 0x10, 0x60));
    painter.fillRect(image.rect(), fill);
    return PngBytes(image);
}

// Two windows alike, skinned or with the plain background, each with the same list: one lies
// directly on its window, and copies what its window and its own translucent background paint
// under it from a kept picture; the other lies in a bare widget of the same place, and the window
// paints under it at every paint as the widgets always do. Both must show the same pixels,
// whatever changes.
class ListBackdropTest : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        for (Side& side : sides_) {
            side.window = CreateHostWindow({}, "backdrop", 100, 100, 460, 310, Show::Now);
            // The parameter chooses between the skin, true, and the plain background, false.
            if (GetParam()) {
                ApplyWindowSkin(side.window, ProgramSkin(), kCaptionTitle | kCaptionClose);
            }
            side.list = CreateListView(side.window, 4, 70, 452, 204, 0);
            for (const Column& column : kColumns) {
                AddListColumn(side.list, G(column.caption), column.width);
            }
            for (int i = 1; i <= 20; ++i) {
                AddListRow(side.list, G("电影") + std::to_string(i));
            }
        }
        QWidget* through = View(sides_[1]);
        // The container takes the list's exact place, and the list goes to its corner, so it stays
        // where it was in the window. setParent hides a widget, and a child added to a visible
        // window starts hidden, so both have to be shown again.
        container_ = new QWidget(WindowWidget(sides_[1].window));
        container_->setGeometry(through->geometry());
        through->setParent(container_);
        through->move(0, 0);
        through->show();
        container_->show();
        for (const Side& side : sides_) {
            // A selected row has the painting of a selection over the backdrop compared too.
            SelectListRow(side.list, 3);
            // The focus frame would tell the window that has the focus from the other.
            View(side)->setFocusPolicy(Qt::NoFocus);
            View(side)->clearFocus();
        }
    }
    void TearDown() override {
        for (const Side& side : sides_) {
            RequestWindowClose(side.window);
            WaitUntil([&side] { return !IsWindowAlive(side.window); });
        }
    }

    struct Side {
        WindowHandle window;
        ListView list;
    };
    static QTreeView* View(const Side& side) {
        return qobject_cast<QTreeView*>(ControlWidget(side.list));
    }
    // The list's pixels as the screen shows them, after a whole repaint of its window.
    static QImage Shown(const Side& side) {
        QWidget* window = WindowWidget(side.window);
        // The repaint is immediate, but the window system needs a moment to show it, hence the
        // events after it. The list's place is worked out on each call because a change may have
        // moved it, and grabWindow takes it relative to the window.
        window->repaint();
        ProcessEventsFor(50);
        const QTreeView* view = View(side);
        const QRect place(view->mapTo(window, QPoint(0, 0)), view->size());
        return window->screen()
            ->grabWindow(window->winId(), place.x(), place.y(), place.width(), place.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    void ExpectAlike(const char* after) {
        const QImage kept = Shown(sides_[0]);
        // Two failed grabs would both be null and therefore equal, so the first picture is checked
        // by itself.
        EXPECT_FALSE(kept.isNull()) << after;
        EXPECT_EQ(kept, Shown(sides_[1])) << "after " << after;
    }

    Side sides_[2];
    // A child of the second window, which deletes it; nothing here does.
    QWidget* container_ = nullptr;
};

TEST_P(ListBackdropTest, TheListShowsWhatLiesUnderItAsItChanges) {
    ExpectAlike("the first paint");
    const QImage first = Shown(sides_[0]);

    struct Change {
        const char* name;
        // direct says which side is changed: true for the list lying on the window itself, false
        // for the one in the container.
        std::function<void(const Side&, bool direct)> make;
    };
    const Change changes[] = {
        {"a new skin",
         [](const Side& side, bool) { ApplyWindowSkin(side.window, OtherSkin(), kCaptionTitle); }},
        {"a move and a new size",
         [this](const Side& side, bool direct) {
             // On the second side the container moves in place of the list, and the list is then
             // resized to fill it. On the direct side the list has its new size already, so the
             // resize gives it the size it has.
             QWidget* moved = direct ? static_cast<QWidget*>(View(side)) : container_;
             moved->setGeometry(30, 12, 400, 180);  // under the caption too
             View(side)->resize(direct ? View(side)->size() : QSize(400, 180));
         }},
        {"the list disabled", [](const Side& side, bool) { View(side)->setEnabled(false); }},
        {"the window's title changed",
         [](const Side& side, bool) { WindowWidget(side.window)->setWindowTitle("other"); }},
    };
    // The changes add up, each made on top of the ones before, on both sides before they are
    // compared.
    for (const Change& change : changes) {
        change.make(sides_[0], true);
        change.make(sides_[1], false);
        ProcessEventsFor(50);
        ExpectAlike(change.name);
    }
    // Equal pictures alone would also pass if neither window had taken up the changes, so the last
    // one is held against the first.
    EXPECT_NE(Shown(sides_[0]), first) << "the changes showed nothing";
}

INSTANTIATE_TEST_SUITE_P(SkinnedOrPlain, ListBackdropTest, testing::Bool());

}  // namespace
}  // namespace varnel::test
