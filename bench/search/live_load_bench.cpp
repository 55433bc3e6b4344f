// The page load with the windows live, as the user sees it: a whole LoadResultPage on a shown
// search window against loopback sites of the tests, measured with its reference in the same
// run where it has one.
//   - the longest gap between two turns of the event loop while the site waits 3 s to answer;
//   - the process's CPU time during that wait, against the wait;
//   - a fast page of 20 hits: the whole live load against the blocking load it replaces (the
//     same steps, the page fetched with the blocking waiter), alternating;
//   - Esc during a load from a site that never answers, to LoadResultPage's return;
//   - the longest gap between two turns of the event loop while a page of 64 MiB is matched as a
//     load matches it (on the load's live wait, with its pause): the large page of 130,218 hits
//     and 64 MiB of the worst stretch for the pattern, beside the same timer's longest gap over
//     an idle event loop for a second; and, for information, the longest gap and the time of a
//     whole load of the large page from a loopback site, click to filled list.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "bench/search/hit_pages.h"
#include "bench/toolkit_main.h"
#include "search/live_waiter.h"
#include "search/page/result_page.h"
#include "search/page/search_address.h"
#include "search/result_list.h"
#include "search/search_state.h"
#include "tests/support/hostile_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/search_window.h"
#include "text/url_codec.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/list_view.h"
#include "ui/live_wait.h"
#include "ui/qt_bridge.h"
#include "ui/windows.h"

namespace varnel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWait{3000};
constexpr int kFastLoads = 300;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Lets the window paint what it was last given, as it does between the user's actions.
void Settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
    }
}

// The search window shown, as the user has it, with its events done.
SearchControls ShownSearchWindow() {
    const SearchControls controls = BuildSearchWindow();
    ui::ShowWindowAnimated(controls.mainWindow, ui::WindowEffect::None);
    QTest::qWait(50);
    Settle();
    return controls;
}

void Once(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// A site that answers every search after `pause` with a page of 20 hits.
ServerReply AnswerAfter(std::chrono::milliseconds pause) {
    ServerReply late{""};
    late.pieces = {LoopbackServer::Response(200, "OK", "", BenchPage(20))};
    late.piecePause = pause;
    return late;
}

// A search on the shown window from a site that answers after kWait.
struct WaitingSearch {
    WaitingSearch() { search.siteAddress = server.Address(""); }

    // The whole search, as "搜索" starts it; how long it took.
    Clock::duration Run() {
        const auto started = Clock::now();
        StartSearch(search, controls);
        return Clock::now() - started;
    }

    LoopbackServer server{{AnswerAfter(kWait)}};
    SearchControls controls = ShownSearchWindow();
    SearchState search;
};

void BM_LongestEventLoopGap_WholeLoad3sWait(benchmark::State& state) {
    WaitingSearch waiting;
    for (auto _ : state) {
        // A timer due every millisecond: the time between two of its turns is the longest the
        // loop was kept from turning, give or take that millisecond.
        Clock::duration longest{};
        Clock::time_point last = Clock::now();
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, now - last);
            last = now;
        });
        probe.start();
        const Clock::duration took = waiting.Run();
        probe.stop();
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        state.counters["longest_gap_ms"] = Milliseconds(longest);
        state.counters["rows"] = ui::GetListRowCount(waiting.controls.resultList);
    }
}
BENCHMARK(BM_LongestEventLoopGap_WholeLoad3sWait)->Apply(Once);

Clock::duration ProcessCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto time = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return time(usage.ru_utime) + time(usage.ru_stime);
}

void BM_CpuTime_WholeLoad3sWait(benchmark::State& state) {
    WaitingSearch waiting;
    for (auto _ : state) {
        const Clock::duration cpuBefore = ProcessCpuTime();
        const Clock::duration took = waiting.Run();
        const Clock::duration cpu = ProcessCpuTime() - cpuBefore;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        state.counters["cpu_ms"] = Milliseconds(cpu);
        state.counters["cpu_percent"] = 100.0 * Milliseconds(cpu) / Milliseconds(took);
    }
}
BENCHMARK(BM_CpuTime_WholeLoad3sWait)->Apply(Once);

// The load as it was before the windows stayed live: LoadResultPage's steps, the page fetched
// by the blocking waiter.
std::int32_t BlockingLoad(SearchState& search, const SearchControls& controls) {
    const ui::BusyCursor busy;
    ui::ClearListRows(controls.resultList);
    search.requestUrl = SearchAddress(search.siteAddress, ui::GetEditText(controls.keywordEdit),
                                      search.currentPage);
    search.pageText =
        UrlDecode(FetchPageText(search.requestUrl, search.transport), {.fromUtf8 = true});
    return FillResultList(search.matcher, search.pageText, controls.resultList);
}

void BM_WholeLoad20HitsLiveVsBlocking(benchmark::State& state) {
    const std::string page = BenchPage(20);
    LoopbackServer server([&page](const std::string&) {
        return LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n", page);
    });
    const SearchControls controls = ShownSearchWindow();
    SearchState search;
    search.siteAddress = server.Address("");
    search.currentPage = 1;
    LoadResultPage(search, controls);
    for (auto _ : state) {
        Clock::duration live{};
        Clock::duration blocking{};
        for (int i = 0; i < kFastLoads; ++i) {
            // Each load starts from a window that has painted what the one before left.
            const bool liveFirst = i % 2 == 0;
            for (const bool isLive : {liveFirst, !liveFirst}) {
                Settle();
                const auto started = Clock::now();
                const std::int32_t rows =
                    isLive ? LoadResultPage(search, controls) : BlockingLoad(search, controls);
                (isLive ? live : blocking) += Clock::now() - started;
                if (rows != 20) {
                    state.SkipWithError("a page did not come whole");
                    return;
                }
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(live).count() / kFastLoads);
        state.counters["live_ms"] = Milliseconds(live) / kFastLoads;
        state.counters["blocking_ms"] = Milliseconds(blocking) / kFastLoads;
        state.counters["live_to_blocking"] = Milliseconds(live) / Milliseconds(blocking);
    }
}
BENCHMARK(BM_WholeLoad20HitsLiveVsBlocking)->Apply(Once);

void BM_EscToLoadEnded_NeverAnsweringSite(benchmark::State& state) {
    LoopbackServer server({ServerReply{"", ServerReply::Then::Stall}});
    const SearchControls controls = ShownSearchWindow();
    QWindow* window = ui::WindowWidget(controls.mainWindow)->windowHandle();
    SearchState search;
    search.siteAddress = server.Address("");
    for (auto _ : state) {
        Clock::time_point pressed;
        QTimer::singleShot(300, [&] {
            pressed = Clock::now();
            QTest::keyPress(window, Qt::Key_Escape);
        });
        StartSearch(search, controls);
        const auto ended = Clock::now();
        QTest::keyRelease(window, Qt::Key_Escape);
        state.SetIterationTime(std::chrono::duration<double>(ended - pressed).count());
        state.counters["esc_to_end_ms"] = Milliseconds(ended - pressed);
    }
}
BENCHMARK(BM_EscToLoadEnded_NeverAnsweringSite)->Apply(Once);

// The longest time the event loop was kept from turning while `work` ran, read off a timer due
// every millisecond, give or take that millisecond; and how long the work took.
struct LoopGaps {
    Clock::duration longest{};
    Clock::duration took{};
};

LoopGaps LongestGapDuring(const std::function<void()>& work) {
    LoopGaps gaps;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    Clock::time_point last = Clock::now();
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        gaps.longest = std::max(gaps.longest, now - last);
        last = now;
    });
    probe.start();
    Settle();
    const Clock::time_point started = Clock::now();
    last = started;
    work();
    const Clock::time_point ended = Clock::now();
    gaps.longest = std::max(gaps.longest, ended - last);
    gaps.took = ended - started;
    probe.stop();
    return gaps;
}

// The event loop left to itself for `span`: the timer's own gaps, the reference.
LoopGaps LongestGapIdle(Clock::duration span) {
    return LongestGapDuring([span] {
        const Clock::time_point end = Clock::now() + span;
        while (Clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    });
}

// Arg 0: the large page of 130,218 hits (62 MiB); arg 1: 64 MiB of bare paragraph openings,
// matched until the page's bound. Decoded beforehand, as the load holds it when matching begins.
std::string PageOf64MiB(std::int64_t which) {
    const std::string html = which == 0
                                 ? LargePageHtml()
                                 : PageAroundStretch(BareOpenings((64u << 20) - (16u << 10))).html;
    return UrlDecode(html, {.fromUtf8 = true});
}

void BM_LongestEventLoopGap_Matching64MiB(benchmark::State& state) {
    const std::string pageText = PageOf64MiB(state.range(0));
    // A shown window, which the loop's turns paint.
    [[maybe_unused]] const SearchControls window = ShownSearchWindow();
    RegexMatcher matcher;
    for (auto _ : state) {
        std::int32_t found = 0;
        const LoopGaps matching = LongestGapDuring([&] {
            ui::LiveWait wait;
            found = FindResults(matcher, pageText, MatchingPause(wait));
        });
        const LoopGaps idle = LongestGapIdle(std::chrono::seconds(1));
        if (state.range(0) == 0 && found != kLargePageHits) {
            state.SkipWithError("the large page was not matched whole");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(matching.took).count());
        state.counters["longest_gap_ms"] = Milliseconds(matching.longest);
        state.counters["idle_longest_gap_ms"] = Milliseconds(idle.longest);
        state.counters["matching_ms"] = Milliseconds(matching.took);
        state.counters["hits"] = found;
        state.counters["page_bytes"] = static_cast<double>(pageText.size());
    }
}
BENCHMARK(BM_LongestEventLoopGap_Matching64MiB)->Arg(0)->Arg(1)->Apply(Once);

void BM_LongestEventLoopGap_WholeLoadOfTheLargePage(benchmark::State& state) {
    const std::string page = LargePageHtml();
    LoopbackServer server([&page](const std::string&) {
        return LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n", page);
    });
    const SearchControls controls = ShownSearchWindow();
    SearchState search;
    search.siteAddress = server.Address("");
    for (auto _ : state) {
        const LoopGaps gaps = LongestGapDuring([&] { StartSearch(search, controls); });
        const int rows = ui::GetListRowCount(controls.resultList);
        if (rows != kLargePageHits) {
            state.SkipWithError("the large page was not listed whole");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(gaps.took).count());
        state.counters["longest_gap_ms"] = Milliseconds(gaps.longest);
        state.counters["load_ms"] = Milliseconds(gaps.took);
        state.counters["rows"] = rows;
    }
}
BENCHMARK(BM_LongestEventLoopGap_WholeLoadOfTheLargePage)->Apply(Once);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    return varnel::test::RunBenchmarksWithToolkit(argc, argv);
}
