// The list view's ways with the hits it shows: a double click on a row, or Enter on the current
// row, asks to open the selection; a cell's tooltip is its text as it is, wrapped and bounded;
// a keyed column can sort the cells without a key by their text after the others.

#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/test_support.h"
#include "text/charset.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"

namespace varnel::test {
namespace {

using namespace ui;
using namespace std::chrono_literals;

class ListHitsTest : public testing::Test {
  protected:
    void SetUp() override {
        window_ = CreateHostWindow({}, "hits", 100, 100, 460, 310, Show::Now);
        list_ = CreateListView(window_, 4, 70, 452, 204, 0);
        AddListColumn(list_, G("文件名"), 136);
        AddListColumn(list_, G("速度"), 50);
        SetControlEventHandler(list_, kListOpenEvent,
                               [this] { opened_.push_back(GetSelectedListRows(list_)); });
        ShowWindowAnimated(window_, WindowEffect::None);
    }
    void TearDown() override {
        QToolTip::hideText();
        RequestWindowClose(window_);
        WaitUntil([this] { return !IsWindowAlive(window_); });
    }

    QTreeView* View() const { return qobject_cast<QTreeView*>(ControlWidget(list_)); }
    QWindow* Window() const { return WindowWidget(window_)->windowHandle(); }
    // A point of the row's first cell, in the window.
    QPoint OnRow(int row) const {
        const QRect cell = View()->visualRect(View()->model()->index(row - 1, 0));
        return View()->viewport()->mapTo(WindowWidget(window_), cell.center());
    }
    void AddNames(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            AddListRow(list_, name);
        }
    }

    // The tooltip the first cell of the row asks for, as the toolkit hands it to Qt.
    QString TooltipOf(int row) {
        QWidget* viewport = View()->viewport();
        const QPoint at = View()->visualRect(View()->model()->index(row - 1, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        return QToolTip::text();
    }

    WindowHandle window_;
    ListView list_;
    std::vector<std::vector<int>> opened_;
};

TEST_F(ListHitsTest, DoubleClickOnARowAsksToOpenIt) {
    AddNames({"a", "b", "c"});
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, OnRow(2));
    EXPECT_EQ(opened_, (std::vector<std::vector<int>>{{2}}));
}

TEST_F(ListHitsTest, OtherDoubleClicksAskNothing) {
    AddNames({"a", "b"});
    QTest::mouseDClick(Window(), Qt::RightButton, {}, OnRow(1));
    const QRect area = View()->viewport()->rect();
    QTest::mouseDClick(
        Window(), Qt::LeftButton, {},
        View()->viewport()->mapTo(WindowWidget(window_), area.bottomLeft() + QPoint(10, -10)));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(ListHitsTest, EnterSelectsTheCurrentRowAsTheMenuKeyDoesAndAsksToOpen) {
    AddNames({"a", "b", "c"});
    View()->setFocus();
    ClickAt(View()->viewport(), View()->visualRect(View()->model()->index(0, 0)).center());
    // The current row moves without the selection, then Enter.
    QTest::keyClick(Window(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(Window(), Qt::Key_Return);
    QTest::keyClick(Window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Window(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(opened_, (std::vector<std::vector<int>>{{2}, {1, 2, 3}}));
}

TEST_F(ListHitsTest, EnterWithoutACurrentRowAsksNothing) {
    View()->setFocus();
    QTest::keyClick(Window(), Qt::Key_Return);
    EXPECT_TRUE(opened_.empty());
}

// The lines a tooltip's markup shows.
QStringList ShownLines(const QString& tooltip) {
    QString shown = QTextDocumentFragment::fromHtml(tooltip).toPlainText();
    shown.replace(QChar::LineSeparator, QChar('\n'));
    return shown.split(QChar('\n'));
}

struct TooltipCase {
    const char* name;
    std::string text;  // GBK
};

void PrintTo(const TooltipCase& c, std::ostream* out) {
    *out << c.name;
}

class CellTooltip : public ListHitsTest, public testing::WithParamInterface<TooltipCase> {};

// The tooltip's lines, put together, are the cell's text, nothing of it read as markup; each line
// is no wider than a readable measure.
TEST_P(CellTooltip, IsTheCellsTextAsItIsInLinesOfAReadableWidth) {
    AddNames({GetParam().text});
    const QString tooltip = TooltipOf(1);
    ASSERT_FALSE(tooltip.isEmpty());
    const QStringList lines = ShownLines(tooltip);
    EXPECT_EQ(lines.join(QString()), QString::fromStdString(GbkToUtf8(GetParam().text)));
    const QFontMetrics metrics(QToolTip::font());
    for (const QString& line : lines) {
        EXPECT_LE(metrics.horizontalAdvance(line), 40 * QFontInfo(QToolTip::font()).pixelSize())
            << line.toStdString();
    }
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CellTooltip,
    testing::Values(TooltipCase{"Markup", G(" <b>tags</b> &amp; &lt;x&gt; <br> \"q\"")},
                    TooltipCase{"LongWithoutBlanks", Repeated("ABCDEFGHIJ", 200)},
                    TooltipCase{"LongChinese", G(Repeated("流浪地球 第二部 ", 40).c_str())}),
    [](const auto& test) { return std::string(test.param.name); });

// A cell far longer than the screen can show in a tooltip: as many lines as fit, the last ending
// in "…".
TEST_F(ListHitsTest, AnEndlessCellsTooltipStopsWhereTheScreenEnds) {
    AddNames({std::string(1 << 20, 'x')});
    const QStringList lines = ShownLines(TooltipOf(1));
    const int screenLines = View()->screen()->availableGeometry().height() /
                            QFontMetrics(QToolTip::font()).lineSpacing();
    EXPECT_LE(lines.size(), screenLines);
    EXPECT_GT(lines.size(), 1);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
}

TEST_F(ListHitsTest, AnEmptyCellHasNoTooltip) {
    AddNames({"a", ""});
    ASSERT_FALSE(TooltipOf(1).isEmpty());
    TooltipOf(2);
    EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }, 5s));
}

// Column 2 ranks "fast" and "slow" and sorts the other cells by their text after them.
TEST_F(ListHitsTest, KeylessCellsCanSortByTheirTextAfterTheRankedOnes) {
    SetListColumnSortKey(
        list_, 2,
        [](const std::string& cell) -> std::optional<double> {
            if (cell == "fast") {
                return 1;
            }
            if (cell == "slow") {
                return 2;
            }
            return std::nullopt;
        },
        KeylessCells::ByText);
    for (const char* speed : {"b", "slow", "", "fast", "a", "c"}) {
        SetListCellText(list_, AddListRow(list_, speed), 2, speed);
    }
    const auto speeds = [this] {
        std::vector<std::string> cells;
        for (int row = 1; row <= GetListRowCount(list_); ++row) {
            cells.push_back(GetListCellText(list_, row, 2));
        }
        return cells;
    };
    ClickColumnCaption(View(), 2);
    EXPECT_EQ(speeds(), (std::vector<std::string>{"fast", "slow", "a", "b", "c", ""}));
    ClickColumnCaption(View(), 2);
    EXPECT_EQ(speeds(), (std::vector<std::string>{"slow", "fast", "c", "b", "a", ""}));
}

}  // namespace
}  // namespace varnel::test
