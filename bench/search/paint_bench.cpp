// The search as the user sees it: from the page's body having arrived to the result list painted
// on a shown window (posted events delivered, the paint done), and a full repaint of a list of
// 20 rows. Each beside a plain QTreeView in the same run: over a QStandardItemModel filled with
// the same rows from ready-made texts, in a window of the same size, with the same columns.
//
// Two windows hold the program's list: the tests' search window (a plain background, a large
// list with grid lines) and a window laid out as the main window is (the skin picture, the main
// window's list size, no grid lines).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_spread.h"
#include "bench/search/hit_pages.h"
#include "bench/toolkit_main.h"
#include "search/page/result_page.h"
#include "search/search_state.h"
#include "tests/support/search_window.h"
#include "text/charset.h"
#include "text/url_codec.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"

namespace varnel::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPaintDeadline = std::chrono::seconds(5);

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Counts the paints of one widget.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
    int Paints() const { return paints_; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints_ += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

  private:
    int paints_ = 0;
};

// Delivers the events that are due until `watch` has seen a paint after `before` and a round
// of events brings no further one. False when nothing was painted in time.
bool UntilPainted(const PaintWatch& watch, int before) {
    const auto deadline = Clock::now() + kPaintDeadline;
    int seen = before;
    while (Clock::now() < deadline) {
        QCoreApplication::processEvents();
        if (watch.Paints() > before && watch.Paints() == seen) {
            return true;
        }
        seen = watch.Paints();
    }
    return false;
}

// Lets a window paint whatever it was last given.
void Settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
    }
}

struct Column {
    const char* caption;
    int width;
};

// A window with the list the program uses, and how its list is laid out.
struct ProgramList {
    SearchControls controls;
    QWidget* window = nullptr;
    QWidget* viewport = nullptr;
    std::vector<Column> columns;
    QRect listArea;
};

QWidget* ViewportOf(ui::ListView list) {
    return static_cast<QTreeView*>(ui::ControlWidget(list))->viewport();
}

void ShowAndSettle(ProgramList& list) {
    list.window = ui::WindowWidget(list.controls.mainWindow);
    list.viewport = ViewportOf(list.controls.resultList);
    ui::ShowWindowAnimated(list.controls.mainWindow, ui::WindowEffect::None);
    Settle();
}

// The tests' search window (tests/support/search_window.h).
ProgramList TestsWindow() {
    ProgramList list{.controls = BuildSearchWindow(),
                     .columns = {{"文件名", 100},
                                 {"添加时间", 100},
                                 {"文件数", 100},
                                 {"文件大小", 100},
                                 {"热度", 100},
                                 {"速度", 100},
                                 {"磁力地址", 0}},
                     .listArea = QRect(10, 80, 740, 420)};
    ShowAndSettle(list);
    return list;
}

// The main window's size, skin, list and columns (app/main_window.cpp), without its other
// controls.
ProgramList SkinnedMainWindowList() {
    ProgramList list{.controls = {},
                     .columns = {{"文件名", 136},
                                 {"添加时间", 90},
                                 {"文件数", 50},
                                 {"文件大小", 70},
                                 {"热度", 50},
                                 {"速度", 50},
                                 {"磁力地址", 0}},
                     .listArea = QRect(4, 70, 452, 204)};
    SearchControls& controls = list.controls;
    controls.mainWindow = ui::CreateHostWindow({}, "paint bench", 0, 0, 460, 310, ui::Show::Later);
    ui::ApplyWindowSkin(controls.mainWindow, ui::ReadWholeFile(ui::kSkinPicturePath),
                        ui::kCaptionTitle | ui::kCaptionClose | ui::kCaptionMinimise);
    const QRect& area = list.listArea;
    controls.resultList =
        ui::CreateListView(controls.mainWindow, area.x(), area.y(), area.width(), area.height(), 0);
    for (const Column& column : list.columns) {
        ui::AddListColumn(controls.resultList, Gbk(column.caption), column.width);
    }
    controls.keywordEdit = ui::CreateEditBox(controls.mainWindow, 70, 40, 180, 24, 0xFE0088FF);
    ShowAndSettle(list);
    return list;
}

// The reference: a plain QTreeView over a QStandardItemModel in a plain window of the same size,
// the list at the same place with the same columns.
struct PlainTreeView {
    explicit PlainTreeView(const ProgramList& like) {
        window.resize(like.window->size());
        view = new QTreeView(&window);
        view->setGeometry(like.listArea);
        view->setRootIsDecorated(false);
        view->setUniformRowHeights(true);
        view->setModel(&model);
        QStringList captions;
        for (const Column& column : like.columns) {
            captions.push_back(QString::fromUtf8(column.caption));
        }
        model.setHorizontalHeaderLabels(captions);
        for (int column = 0; column < static_cast<int>(like.columns.size()); ++column) {
            const int width = like.columns[static_cast<std::size_t>(column)].width;
            view->header()->resizeSection(column, width);
            view->setColumnHidden(column, width <= 0);
        }
        window.show();
        watch = std::make_unique<PaintWatch>(view->viewport());
        Settle();
    }

    void Fill(const std::vector<QStringList>& rows) {
        for (const QStringList& texts : rows) {
            QList<QStandardItem*> items;
            for (const QString& text : texts) {
                items.push_back(new QStandardItem(text));
            }
            model.appendRow(items);
        }
    }
    void Clear() { model.removeRows(0, model.rowCount()); }

    QStandardItemModel model;
    QWidget window;
    QTreeView* view = nullptr;
    std::unique_ptr<PaintWatch> watch;
};

// The rows of `page` as ready-made texts for the reference, in the list's column order.
std::vector<QStringList> ReadyMadeRows(const std::string& page) {
    RegexMatcher matcher;
    std::vector<QStringList> rows;
    for (const ResultRow& row : ParseResultPage(matcher, UrlDecode(page, {.fromUtf8 = true}))) {
        QStringList texts;
        for (int column = 1; column <= kResultColumns; ++column) {
            const std::u16string text = GbkToUtf16(CellText(row, column));
            texts.push_back(QString::fromStdU16String(text));
        }
        rows.push_back(texts);
    }
    return rows;
}

// The figures of a benchmark whose program and plain QTreeView took turns, once each per
// iteration; the ratio is the median of the iterations' ratios, with its spread.
void ReportAgainstPlainTreeView(benchmark::State& state, int rows, Clock::duration program,
                                Clock::duration reference, const RoundRatios& ratios) {
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = rows;
    state.counters["program_ms"] = Milliseconds(program) / n;
    state.counters["plain_tree_view_ms"] = Milliseconds(reference) / n;
    ratios.Report(state, "ratio");
}

// Body arrived (ShowResultPage, as LoadResultPage runs it after the fetch) to the list painted,
// alternating with the plain QTreeView filled with the same rows and painted.
void BodyToListPainted(benchmark::State& state, ProgramList list) {
    const int hits = static_cast<int>(state.range(0));
    const std::string page = BenchPage(hits);
    const std::vector<QStringList> rows = ReadyMadeRows(page);
    PlainTreeView plain(list);
    const PaintWatch watch(list.viewport);
    SearchState search;
    Clock::duration program{};
    Clock::duration reference{};
    bool programFirst = true;
    const auto runProgram = [&] {
        ui::ClearListRows(list.controls.resultList);
        Settle();
        std::string body = page;  // as the fetch hands it over
        const int before = watch.Paints();
        const auto started = Clock::now();
        const std::int32_t added = ShowResultPage(search, list.controls, std::move(body), {});
        const bool painted = UntilPainted(watch, before);
        program += Clock::now() - started;
        return painted && added == hits && ui::GetListRowCount(list.controls.resultList) == hits;
    };
    const auto runReference = [&] {
        plain.Clear();
        Settle();
        const int before = plain.watch->Paints();
        const auto started = Clock::now();
        plain.Fill(rows);
        const bool painted = UntilPainted(*plain.watch, before);
        reference += Clock::now() - started;
        return painted && plain.model.rowCount() == hits;
    };
    RoundRatios ratios;
    for (auto _ : state) {
        const Clock::duration programBefore = program;
        const Clock::duration referenceBefore = reference;
        const bool done =
            programFirst ? runProgram() && runReference() : runReference() && runProgram();
        programFirst = !programFirst;
        if (!done) {
            state.SkipWithError("a list was not filled with every hit and painted");
            return;
        }
        ratios.Add(Milliseconds(program - programBefore),
                   Milliseconds(reference - referenceBefore));
    }
    ReportAgainstPlainTreeView(state, hits, program, reference, ratios);
}

void BM_BodyToListPainted_TestsWindow(benchmark::State& state) {
    BodyToListPainted(state, TestsWindow());
}
BENCHMARK(BM_BodyToListPainted_TestsWindow)->Arg(20)->Arg(2500)->Unit(benchmark::kMillisecond);

void BM_BodyToListPainted_SkinnedMainWindowList(benchmark::State& state) {
    BodyToListPainted(state, SkinnedMainWindowList());
}
BENCHMARK(BM_BodyToListPainted_SkinnedMainWindowList)
    ->Arg(20)
    ->Arg(2500)
    ->Unit(benchmark::kMillisecond);

// Time of one synchronous repaint of `widget`; false when it did not paint.
bool TimedRepaint(QWidget* widget, const PaintWatch& watch, Clock::duration& total) {
    const int before = watch.Paints();
    const auto started = Clock::now();
    widget->repaint();
    total += Clock::now() - started;
    return watch.Paints() == before + 1;
}

// A full repaint of the list's viewport with 20 rows (what lies under its translucent parts
// included), against the plain QTreeView with the same rows, alternating.
void FullListRepaint20Rows(benchmark::State& state, ProgramList list) {
    constexpr int kRows = 20;
    const std::string page = BenchPage(kRows);
    PlainTreeView plain(list);
    plain.Fill(ReadyMadeRows(page));
    SearchState search;
    ShowResultPage(search, list.controls, page, {});
    Settle();
    const PaintWatch watch(list.viewport);
    Clock::duration program{};
    Clock::duration reference{};
    bool programFirst = true;
    RoundRatios ratios;
    for (auto _ : state) {
        const Clock::duration programBefore = program;
        const Clock::duration referenceBefore = reference;
        QWidget* first = programFirst ? list.viewport : plain.view->viewport();
        QWidget* second = programFirst ? plain.view->viewport() : list.viewport;
        const auto repaint = [&](QWidget* widget) {
            return widget == list.viewport ? TimedRepaint(widget, watch, program)
                                           : TimedRepaint(widget, *plain.watch, reference);
        };
        if (!repaint(first) || !repaint(second)) {
            state.SkipWithError("a list did not paint");
            return;
        }
        programFirst = !programFirst;
        ratios.Add(Milliseconds(program - programBefore),
                   Milliseconds(reference - referenceBefore));
    }
    if (ui::GetListRowCount(list.controls.resultList) != kRows || plain.model.rowCount() != kRows) {
        state.SkipWithError("a list does not hold the 20 rows");
        return;
    }
    ReportAgainstPlainTreeView(state, kRows, program, reference, ratios);
}

void BM_FullListRepaint20Rows_TestsWindow(benchmark::State& state) {
    FullListRepaint20Rows(state, TestsWindow());
}
BENCHMARK(BM_FullListRepaint20Rows_TestsWindow)->Unit(benchmark::kMillisecond);

void BM_FullListRepaint20Rows_SkinnedMainWindowList(benchmark::State& state) {
    FullListRepaint20Rows(state, SkinnedMainWindowList());
}
BENCHMARK(BM_FullListRepaint20Rows_SkinnedMainWindowList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    return varnel::test::RunBenchmarksWithToolkit(argc, argv);
}
