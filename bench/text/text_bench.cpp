// Throughput of the steps a result page goes through: percent-decoding with the conversion from
// UTF-8 to GBK, and the result pattern with every group of every hit read.

#include <benchmark/benchmark.h>

#include "search/page/result_page.h"
#include "tests/support/result_page.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"

namespace varnel::test {
namespace {

constexpr int kHitsPerPage = 2500;
constexpr int kResultGroups = 7;

// A UTF-8 result page of at least `bytes` bytes, as the site sends it.
std::string Utf8PageOfAtLeast(std::size_t bytes) {
    std::string page;
    for (int count = 64; page.size() < bytes; count *= 2) {
        page = ResultPage(MakeHits(count));
    }
    return page;
}

void UrlDecodeUtf8Page(benchmark::State& state) {
    const std::string page = Utf8PageOfAtLeast(1 << 20).substr(0, 1 << 20);
    for (auto _ : state) {
        benchmark::DoNotOptimize(UrlDecode(page, {.fromUtf8 = true}));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(UrlDecodeUtf8Page)->Unit(benchmark::kMicrosecond);

void Utf8ToGbkPage(benchmark::State& state) {
    const std::string page = UrlDecode(Utf8PageOfAtLeast(1 << 20).substr(0, 1 << 20));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Utf8ToGbk(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(Utf8ToGbkPage)->Unit(benchmark::kMicrosecond);

void GbkToUtf16Page(benchmark::State& state) {
    const std::string page =
        UrlDecode(Utf8PageOfAtLeast(1 << 20).substr(0, 1 << 20), {.fromUtf8 = true});
    for (auto _ : state) {
        benchmark::DoNotOptimize(GbkToUtf16(page));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(GbkToUtf16Page)->Unit(benchmark::kMicrosecond);

void ResultPatternOverAPage(benchmark::State& state) {
    const std::string utf8Page = ResultPage(MakeHits(kHitsPerPage));
    const std::string page = UrlDecode(utf8Page, {.fromUtf8 = true});
    const std::string pattern = ResultPattern();
    RegexMatcher matcher;
    for (auto _ : state) {
        matcher.Create(pattern, page);
        const std::int32_t matches = matcher.MatchCount();
        for (std::int32_t i = 1; i <= matches; ++i) {
            for (std::int32_t g = 1; g <= kResultGroups; ++g) {
                benchmark::DoNotOptimize(matcher.SubmatchText(i, g));
            }
        }
        if (matches != kHitsPerPage) {
            state.SkipWithError("the result pattern missed hits");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kHitsPerPage);
    state.counters["utf8_bytes"] = static_cast<double>(utf8Page.size());
}
BENCHMARK(ResultPatternOverAPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

BENCHMARK_MAIN();
