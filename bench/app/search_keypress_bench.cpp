// A search as the user meets it: from Return pressed in the keyword box of the real main window,
// shown on the X display, to the result list painted with every hit, beside a minimal Qt
// program in the same run that does the least a search needs: Return in a plain QLineEdit,
// a blocking libcurl GET, PCRE2 (JIT, UTF mode) over the body with the same result pattern, and
// a plain QTreeView over a QStandardItemModel filled with the groups, in a window of the main
// window's size with the list at the same place and the same columns. Both fetch the same page
// from one loopback server and take turns at going first; each round gives a ratio, and the
// figures are the medians with the middle half of the rounds as the spread.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/ratio_spread.h"
#include "bench/search/hit_pages.h"
#include "bench/spawned_program.h"
#include "player/web_view.h"
#include "search/page/result_page.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/toolkit_session.h"
#include "tests/support/window_input.h"
#include "text/charset.h"
#include "ui/qt_bridge.h"
#include "ui/toolkit.h"

namespace varnel::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPaintDeadline = std::chrono::seconds(20);

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// How many rows a list's viewport held when it was last painted.
class PaintedRows : public QObject {
  public:
    PaintedRows(QWidget* viewport, std::function<int()> rows)
        : QObject(viewport), rows_(std::move(rows)) {
        viewport->installEventFilter(this);
    }
    int Rows() const { return painted_; }
    void Forget() { painted_ = -1; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_ = rows_();
        }
        return false;
    }

  private:
    std::function<int()> rows_;
    int painted_ = -1;
};

// Lets the windows paint whatever they were last given.
void Settle() {
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::processEvents();
    }
}

// Return pressed in `window`'s focused box, then the events run until the list has been painted
// holding `hits` rows (a paint is flushed to the window system before the events go on). The
// time from the key press to that point; nothing when the list was not painted in time.
std::optional<Clock::duration> ReturnToPaintedList(QWidget* window, PaintedRows& list, int hits) {
    Settle();
    list.Forget();
    const auto started = Clock::now();
    KeyTo(window, Qt::Key_Return);
    while (list.Rows() != hits) {
        if (Clock::now() - started > kPaintDeadline) {
            return std::nullopt;
        }
        QCoreApplication::processEvents();
    }
    return Clock::now() - started;
}

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The reference: the least Qt program that fetches, parses and fills a list when Return is
// pressed in its box.
class MinimalFetchParseFill {
  public:
    explicit MinimalFetchParseFill(std::string address) : address_(std::move(address)) {
        const std::string pattern = GbkToUtf8(ResultPattern());
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_CASELESS | PCRE2_MULTILINE, &error,
                              &offset, nullptr);
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        match_ = pcre2_match_data_create_from_pattern(code_, nullptr);

        window_.setWindowTitle(QStringLiteral("minimal fetch-parse-fill"));
        window_.setFixedSize(460, 310);
        window_.move(0, 0);
        edit_ = new QLineEdit(&window_);
        edit_->setGeometry(70, 40, 180, 24);
        view_ = new QTreeView(&window_);
        view_->setGeometry(4, 70, 452, 204);
        view_->setRootIsDecorated(false);
        view_->setUniformRowHeights(true);
        view_->setModel(&model_);
        model_.setHorizontalHeaderLabels(
            {"文件名", "添加时间", "文件数", "文件大小", "热度", "速度", "磁力地址"});
        const int widths[] = {136, 90, 50, 70, 50, 50, 0};
        for (int column = 0; column < 7; ++column) {
            view_->header()->resizeSection(column, widths[column]);
            view_->setColumnHidden(column, widths[column] == 0);
        }
        QObject::connect(edit_, &QLineEdit::returnPressed, edit_, [this] { Search(); });
        painted_ =
            std::make_unique<PaintedRows>(view_->viewport(), [this] { return model_.rowCount(); });
        window_.show();
        edit_->setFocus();
    }
    ~MinimalFetchParseFill() {
        pcre2_match_data_free(match_);
        pcre2_code_free(code_);
    }
    MinimalFetchParseFill(const MinimalFetchParseFill&) = delete;
    MinimalFetchParseFill& operator=(const MinimalFetchParseFill&) = delete;

    QWidget* Window() { return &window_; }
    QWidget* Box() { return edit_; }
    PaintedRows& List() { return *painted_; }

  private:
    void Search() {
        model_.removeRows(0, model_.rowCount());
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, address_.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(body.data());
        for (PCRE2_SIZE start = 0; start < body.size();) {
            const int found = pcre2_match(code_, subject, body.size(), start, PCRE2_NO_UTF_CHECK,
                                          match_, nullptr);
            if (found <= 0) {
                break;
            }
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_);
            QList<QStandardItem*> items;
            for (const int group : {7, 1, 2, 3, 4, 5, 6}) {
                const PCRE2_SIZE begin = ovector[2 * group];
                const PCRE2_SIZE end = ovector[2 * group + 1];
                items.push_back(new QStandardItem(
                    begin == PCRE2_UNSET ? QString()
                                         : QString::fromUtf8(body.data() + begin,
                                                             static_cast<qsizetype>(end - begin))));
            }
            model_.appendRow(items);
            start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
        }
    }

    std::string address_;
    pcre2_code* code_ = nullptr;
    pcre2_match_data* match_ = nullptr;
    QWidget window_;
    QLineEdit* edit_ = nullptr;
    QTreeView* view_ = nullptr;
    QStandardItemModel model_;
    std::unique_ptr<PaintedRows> painted_;
};

QWidget* ListViewport(ui::ListView list) {
    return static_cast<QTreeView*>(ui::ControlWidget(list))->viewport();
}

bool FocusedBox(QWidget* box) {
    box->window()->activateWindow();
    box->setFocus();
    return WaitUntil([box] { return box->hasFocus(); }, std::chrono::seconds(10));
}

void KeyPressToPaintedList(benchmark::State& state) {
    const int hits = static_cast<int>(state.range(0));
    const std::string page = BenchPage(hits);
    LoopbackServer server([&page](const std::string&) {
        return LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n", page);
    });
    MainWindowObjects objects;
    objects.search.siteAddress = server.Address("");
    RunMainWindow(
        objects,
        [&] {
            const MainWindow& window = objects.window;
            ui::SetEditText(window.keywordEdit, Gbk("星河"));
            QWidget* programBox = ui::ControlWidget(window.keywordEdit);
            PaintedRows programList(ListViewport(window.resultList),
                                    [&] { return ui::GetListRowCount(window.resultList); });
            // The first search finds the address that both then fetch, and warms both up.
            if (!FocusedBox(programBox) ||
                !ReturnToPaintedList(ui::WindowWidget(window.handle), programList, hits)) {
                state.SkipWithError("the main window's list was not painted with every hit");
                return;
            }
            MinimalFetchParseFill reference(objects.search.requestUrl);
            std::vector<double> programMs, referenceMs;
            RoundRatios ratios;
            bool programFirst = true;
            for (auto _ : state) {
                double took[2] = {0, 0};
                for (const bool isProgram : {programFirst, !programFirst}) {
                    QWidget* box = isProgram ? programBox : reference.Box();
                    PaintedRows& list = isProgram ? programList : reference.List();
                    if (!FocusedBox(box)) {
                        state.SkipWithError("the keyword box did not take the focus");
                        return;
                    }
                    const std::optional<Clock::duration> duration =
                        ReturnToPaintedList(box->window(), list, hits);
                    if (!duration) {
                        state.SkipWithError("a list was not painted with every hit");
                        return;
                    }
                    took[isProgram ? 0 : 1] = Milliseconds(*duration);
                }
                programFirst = !programFirst;
                programMs.push_back(took[0]);
                referenceMs.push_back(took[1]);
                ratios.Add(took[0], took[1]);
                state.SetIterationTime(took[0] / 1e3);
            }
            state.counters["hits"] = hits;
            state.counters["program_ms"] = MedianOf(programMs);
            state.counters["minimal_fetch_parse_fill_ms"] = MedianOf(referenceMs);
            ratios.Report(state, "ratio");
        },
        std::chrono::minutes(10));
}
BENCHMARK(KeyPressToPaintedList)
    ->Name("BM_ReturnToPaintedList_MainWindow_AgainstMinimalFetchParseFill")
    ->Arg(20)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(KeyPressToPaintedList)
    ->Name("BM_ReturnToPaintedList_MainWindow_AgainstMinimalFetchParseFill")
    ->Arg(2500)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    // On the X display, as the user meets it; the toolkit and the web view support as the
    // program starts them.
    varnel::test::EnsureDisplay(argc, argv);
    unsetenv("QT_QPA_PLATFORM");
    const varnel::test::ToolkitSession toolkit([] { varnel::InitWebViewModule(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
