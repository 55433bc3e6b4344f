// Sorting the result list as the user sees it: a caption click on a list of 2,500 hits to the
// rows in their new order painted, by name (collation) and by size (a parsed key), each beside a
// plain QTreeView over a QStandardItemModel sorting the same texts and painting, in the same run.

#include <benchmark/benchmark.h>

#include <QCollator>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <string>

#include "bench/search/hit_pages.h"
#include "bench/toolkit_main.h"
#include "search/page/cell_order.h"
#include "search/result_list.h"
#include "tests/support/search_window.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"
#include "ui/list_view.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

constexpr int kHits = 2500;
constexpr int kNameColumn = 1;
constexpr int kSizeColumn = 4;

// Flips the column's order as a second click on its caption does, and paints the rows then
// shown.
void ClickAndPaint(QTreeView* view, int column) {
    QHeaderView* header = view->header();
    const Qt::SortOrder next = header->sortIndicatorSection() == column - 1 &&
                                       header->sortIndicatorOrder() == Qt::AscendingOrder
                                   ? Qt::DescendingOrder
                                   : Qt::AscendingOrder;
    header->setSortIndicator(column - 1, next);
    view->viewport()->repaint();
}

// Whether the list's column is in the order given, by size or by the collation's sort keys.
bool InOrder(ui::ListView list, int column, Qt::SortOrder order) {
    const int sign = order == Qt::AscendingOrder ? 1 : -1;
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (int row = 2; row <= ui::GetListRowCount(list); ++row) {
        const std::string above = ui::GetListCellText(list, row - 1, column);
        const std::string below = ui::GetListCellText(list, row, column);
        const int compared =
            column == kSizeColumn
                ? (SizeOrder(above) < SizeOrder(below) ? -1 : SizeOrder(below) < SizeOrder(above))
                : collator.compare(QString::fromStdString(GbkToUtf8(above)),
                                   QString::fromStdString(GbkToUtf8(below)));
        if (compared * sign > 0) {
            return false;
        }
    }
    return true;
}

// The result list of the program, filled from a page of 2,500 hits and shown.
void ResultListSort(benchmark::State& state, int column) {
    const SearchControls controls = BuildSearchWindow();
    ui::ShowWindowAnimated(controls.mainWindow, ui::WindowEffect::None);
    RegexMatcher matcher;
    const std::int32_t rows = FillResultList(
        matcher, UrlDecode(BenchPage(kHits), {.fromUtf8 = true}), controls.resultList);
    auto* view = qobject_cast<QTreeView*>(ui::ControlWidget(controls.resultList));
    for (auto _ : state) {
        ClickAndPaint(view, column);
    }
    if (rows != kHits) {
        state.SkipWithError("not every hit came into the list");
    } else if (!InOrder(controls.resultList, column, view->header()->sortIndicatorOrder())) {
        state.SkipWithError("the last click left the rows out of order");
    }
    state.counters["rows"] = rows;
}

// A plain QTreeView of the same size sorting the same texts with its own model, for scale.
void PlainTreeViewSort(benchmark::State& state, int column) {
    RegexMatcher matcher;
    const std::vector<ResultRow> rows =
        ParseResultPage(matcher, UrlDecode(BenchPage(kHits), {.fromUtf8 = true}));
    QStandardItemModel model(static_cast<int>(rows.size()), kResultColumns);
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int cell = 1; cell <= kResultColumns; ++cell) {
            model.setItem(row, cell - 1,
                          new QStandardItem(QString::fromStdString(
                              GbkToUtf8(CellText(rows[static_cast<std::size_t>(row)], cell)))));
        }
    }
    QTreeView view;
    view.setModel(&model);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setSortingEnabled(true);
    view.resize(740, 420);
    view.show();
    for (auto _ : state) {
        ClickAndPaint(&view, column);
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

void BM_CaptionClickToPaintedRows_ByName_2500Hits(benchmark::State& state) {
    ResultListSort(state, kNameColumn);
}
BENCHMARK(BM_CaptionClickToPaintedRows_ByName_2500Hits)->Unit(benchmark::kMillisecond);

void BM_CaptionClickToPaintedRows_BySize_2500Hits(benchmark::State& state) {
    ResultListSort(state, kSizeColumn);
}
BENCHMARK(BM_CaptionClickToPaintedRows_BySize_2500Hits)->Unit(benchmark::kMillisecond);

void BM_PlainQTreeViewSortAndPaint_ByName_2500Hits(benchmark::State& state) {
    PlainTreeViewSort(state, kNameColumn);
}
BENCHMARK(BM_PlainQTreeViewSortAndPaint_ByName_2500Hits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    return varnel::test::RunBenchmarksWithToolkit(argc, argv);
}
