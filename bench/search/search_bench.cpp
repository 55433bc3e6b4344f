// The search after the fetch (decoding, matching, filling the list), on pages of typical, large
// and hostile size, and whole page loads over loopback (from a C++ server and from the demo
// site) against a bare libcurl fetch.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/ratio_spread.h"
#include "bench/search/hit_pages.h"
#include "bench/toolkit_main.h"
#include "search/result_list.h"
#include "search/search_state.h"
#include "tests/support/demo_site.h"
#include "tests/support/loopback_server.h"
#include "tests/support/search_window.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"
#include "ui/toolkit.h"

namespace varnel::test {
namespace {

// What LoadResultPage does with a fetched page, the model only: the list emptied, the page
// decoded, the rows added to a window that is never shown, nothing painted (paint_bench has the
// figures with the paint). Fails unless every one of the `hits` rows came.
void DecodeMatchFill(benchmark::State& state, const std::string& body, std::int32_t hits) {
    const SearchControls controls = BuildSearchWindow();
    RegexMatcher matcher;
    std::int32_t rows = 0;
    for (auto _ : state) {
        ui::ClearListRows(controls.resultList);
        const std::string pageText = UrlDecode(body, {.fromUtf8 = true});
        rows = FillResultList(matcher, pageText, controls.resultList);
        if (rows != hits) {
            state.SkipWithError("the page did not give every hit");
            return;
        }
    }
    state.counters["rows"] = rows;
    state.counters["page_bytes"] = static_cast<double>(body.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_ModelOnly_DecodeMatchFill_20Hits(benchmark::State& state) {
    DecodeMatchFill(state, BenchPage(20), 20);
}
BENCHMARK(BM_ModelOnly_DecodeMatchFill_20Hits)->Unit(benchmark::kMillisecond);

void BM_ModelOnly_DecodeMatchFill_2500Hits(benchmark::State& state) {
    DecodeMatchFill(state, BenchPage(2500), 2500);
}
BENCHMARK(BM_ModelOnly_DecodeMatchFill_2500Hits)->Unit(benchmark::kMillisecond);

// The three steps of the large page apart, to see where its time goes.
void BM_LargePageDecode(benchmark::State& state) {
    const std::string body = BenchPage(2500);
    for (auto _ : state) {
        benchmark::DoNotOptimize(UrlDecode(body, {.fromUtf8 = true}));
    }
}
BENCHMARK(BM_LargePageDecode)->Unit(benchmark::kMillisecond);

void BM_LargePageMatch(benchmark::State& state) {
    const std::string pageText = UrlDecode(BenchPage(2500), {.fromUtf8 = true});
    RegexMatcher matcher;
    for (auto _ : state) {
        matcher.Create(ResultPattern(), pageText);
        benchmark::DoNotOptimize(matcher.MatchCount());
    }
}
BENCHMARK(BM_LargePageMatch)->Unit(benchmark::kMillisecond);

void BM_LargePageCells(benchmark::State& state) {
    RegexMatcher matcher;
    matcher.Create(ResultPattern(), UrlDecode(BenchPage(2500), {.fromUtf8 = true}));
    for (auto _ : state) {
        for (std::int32_t match = 1; match <= matcher.MatchCount(); ++match) {
            for (std::int32_t group = 1; group <= 7; ++group) {
                benchmark::DoNotOptimize(matcher.SubmatchText(match, group));
            }
        }
    }
}
BENCHMARK(BM_LargePageCells)->Unit(benchmark::kMillisecond);

void BM_LargePageListRows(benchmark::State& state) {
    const SearchControls controls = BuildSearchWindow();
    const std::string cell = Gbk(" 星河远航 Silver Tide 2004 1080p WEB-DL 简体中字");
    for (auto _ : state) {
        ui::ClearListRows(controls.resultList);
        for (int i = 0; i < 2500; ++i) {
            const int row = ui::AddListRow(controls.resultList, "");
            for (int column = 1; column <= 7; ++column) {
                ui::SetListCellText(controls.resultList, row, column, cell);
            }
        }
    }
}
BENCHMARK(BM_LargePageListRows)->Unit(benchmark::kMillisecond);

void BM_ModelOnly_DecodeMatchFill_Hostile5MB(benchmark::State& state) {
    DecodeMatchFill(state, HostilePage(5 * 1024 * 1024), 1);
}
BENCHMARK(BM_ModelOnly_DecodeMatchFill_Hostile5MB)->Unit(benchmark::kMillisecond)->Iterations(3);

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The page as a plain libcurl GET fetches it: the floor for any page load.
std::string BareFetch(const std::string& address) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body;
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Whole page loads from a site (timed), each next to a bare fetch of the same page and to
// FetchPageText alone, in the same run. The bare fetch comes first in one round and last in the
// next, so that neither gains from coming second.
void ComparePageLoads(benchmark::State& state, SearchState& search, const SearchControls& controls,
                      int expectedRows) {
    LoadResultPage(search, controls);
    const std::string address = search.requestUrl;

    using Clock = std::chrono::steady_clock;
    double bare = 0;
    double fetch = 0;
    double load = 0;
    bool bareFirst = true;
    const auto bareFetch = [&] {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(BareFetch(address));
        bare += Milliseconds(Clock::now() - start);
    };
    RoundRatios fetchRatios;
    RoundRatios loadRatios;
    for (auto _ : state) {
        const double bareBefore = bare;
        if (bareFirst) {
            bareFetch();
        }
        const auto fetchStart = Clock::now();
        benchmark::DoNotOptimize(FetchPageText(address));
        const auto loadStart = Clock::now();
        LoadResultPage(search, controls);
        const auto loaded = Clock::now();
        if (!bareFirst) {
            bareFetch();
        }
        bareFirst = !bareFirst;
        fetch += Milliseconds(loadStart - fetchStart);
        load += Milliseconds(loaded - loadStart);
        fetchRatios.Add(Milliseconds(loadStart - fetchStart), bare - bareBefore);
        loadRatios.Add(Milliseconds(loaded - loadStart), bare - bareBefore);
        state.SetIterationTime(std::chrono::duration<double>(loaded - loadStart).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_curl_ms"] = bare / n;
    state.counters["fetch_ms"] = fetch / n;
    state.counters["load_ms"] = load / n;
    fetchRatios.Report(state, "fetch_ratio");
    loadRatios.Report(state, "load_ratio");
    state.counters["rows"] = ui::GetListRowCount(controls.resultList);
    if (ui::GetListRowCount(controls.resultList) != expectedRows) {
        state.SkipWithError("the page load did not fill the list with every hit");
    }
}

// A page of Arg hits from the tests' loopback server, written in C++.
void BM_LoopbackPageLoad(benchmark::State& state) {
    const std::string page = BenchPage(static_cast<int>(state.range(0)));
    LoopbackServer server([&page](const std::string&) {
        return LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n", page);
    });
    const SearchControls controls = BuildSearchWindow();
    SearchState search;
    search.siteAddress = server.Address("");
    search.currentPage = 1;
    ComparePageLoads(state, search, controls, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_LoopbackPageLoad)->Arg(20)->Arg(2500)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kDemoSiteHitsPerPage = 20;

// The first page for "電影" from the demo site, as the program searches it out of the box.
void BM_DemoSitePageLoad(benchmark::State& state) {
    const DemoSite site;
    if (site.address().empty()) {
        state.SkipWithError("the demo site did not start");
        return;
    }
    const SearchControls controls = BuildSearchWindow();
    ui::SetEditText(controls.keywordEdit, Gbk("電影"));
    SearchState search;
    search.siteAddress = site.address();
    search.currentPage = 1;
    // The demo site has more than a page of hits for it: the first page is a full one.
    ComparePageLoads(state, search, controls, kDemoSiteHitsPerPage);
}
BENCHMARK(BM_DemoSitePageLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    return varnel::test::RunBenchmarksWithToolkit(argc, argv);
}
