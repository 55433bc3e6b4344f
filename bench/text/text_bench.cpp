// Throughput of the steps a result page goes through: percent-decoding with the conversion from
// UTF-8 to GBK, and the result pattern with every group of every hit read.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "bench/ratio_spread.h"
#include "bench/text/bare_pcre2.h"

#include "search/page/result_page.h"
#include "tests/support/result_page.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"

namespace varnel::test {
namespace {

constexpr int kHitsPerPage = 2500;
constexpr int kResultGroups = 7;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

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

// Parsing a decoded page of Arg hits as the result list does it (the matcher's Create with the
// program's pattern, any conversion of the page included, then every group of every hit as GBK
// text), beside a bare PCRE2-JIT loop that finds the same matches over the page already in
// UTF-8 and counts them (the goal's reference), and, for information, the same bare loop that
// also copies every group's text into a string of its own. The three take turns at going first.
void ParsingAgainstBarePcre2(benchmark::State& state) {
    const auto hits = static_cast<std::int32_t>(state.range(0));
    const std::string page = UrlDecode(ResultPage(MakeHits(hits)), {.fromUtf8 = true});
    const std::string units = GbkToUtf8(page);
    BarePcre2 bare(GbkToUtf8(ResultPattern()), false);
    RegexMatcher matcher;
    Clock::duration matcherTime{};
    Clock::duration bareTime{};
    Clock::duration copiesTime{};
    int turn = 0;
    const auto runBare = [&] {
        const auto started = Clock::now();
        const int matches = bare.CountMatches(units);
        bareTime += Clock::now() - started;
        return matches == hits;
    };
    const auto runBareWithCopies = [&] {
        const auto started = Clock::now();
        const int matches = bare.CountMatchesCopyingGroups(units);
        copiesTime += Clock::now() - started;
        return matches == hits;
    };
    const auto runMatcher = [&] {
        const auto started = Clock::now();
        const std::int32_t matches = FindResults(matcher, page);
        for (std::int32_t match = 1; match <= matches; ++match) {
            benchmark::DoNotOptimize(ResultRowOf(matcher, match));
        }
        const Clock::duration took = Clock::now() - started;
        matcherTime += took;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        return matches == hits;
    };
    RoundRatios ratios;
    RoundRatios ratiosToCopies;
    for (auto _ : state) {
        const Clock::duration matcherBefore = matcherTime;
        const Clock::duration bareBefore = bareTime;
        const Clock::duration copiesBefore = copiesTime;
        bool found = false;
        switch (turn) {
            case 0:
                found = runBare() && runMatcher() && runBareWithCopies();
                break;
            case 1:
                found = runMatcher() && runBareWithCopies() && runBare();
                break;
            default:
                found = runBareWithCopies() && runBare() && runMatcher();
                break;
        }
        turn = (turn + 1) % 3;
        if (!found) {
            state.SkipWithError("a hit of the page was not found");
            return;
        }
        const double matcherMs = Milliseconds(matcherTime - matcherBefore);
        ratios.Add(matcherMs, Milliseconds(bareTime - bareBefore));
        ratiosToCopies.Add(matcherMs, Milliseconds(copiesTime - copiesBefore));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hits"] = hits;
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.counters["matcher_ms"] = Milliseconds(matcherTime) / n;
    state.counters["bare_pcre2_ms"] = Milliseconds(bareTime) / n;
    state.counters["matcher_ns_per_hit"] = Milliseconds(matcherTime) * 1e6 / n / hits;
    ratios.Report(state, "ratio");
    state.counters["bare_pcre2_with_group_copies_ms"] = Milliseconds(copiesTime) / n;
    ratiosToCopies.Report(state, "ratio_to_bare_with_copies");
}
BENCHMARK(ParsingAgainstBarePcre2)
    ->Arg(20)
    ->Arg(2500)
    ->Arg(25000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The cost per hit of parsing, as ParsingAgainstBarePcre2 times it, of a page of 25,000 hits
// against one of 2,500, both in one process and in turns, so that a change of the machine's load
// weighs on both sizes alike: each round gives the ratio of the two costs per hit.
void ParsingCostPerHit_25000Against2500Hits_Interleaved(benchmark::State& state) {
    struct Size {
        std::int32_t hits;
        std::string page;
        Clock::duration total{};
    };
    Size sizes[] = {{2500, {}}, {25000, {}}};
    for (Size& size : sizes) {
        size.page = UrlDecode(ResultPage(MakeHits(size.hits)), {.fromUtf8 = true});
    }
    RegexMatcher matcher;
    RoundRatios ratios;
    const auto perHit = [&](Size& size) -> std::optional<double> {
        const auto started = Clock::now();
        const std::int32_t matches = FindResults(matcher, size.page);
        for (std::int32_t match = 1; match <= matches; ++match) {
            benchmark::DoNotOptimize(ResultRowOf(matcher, match));
        }
        const Clock::duration took = Clock::now() - started;
        size.total += took;
        if (matches != size.hits) {
            return std::nullopt;
        }
        return Milliseconds(took) / size.hits;
    };
    bool smallerFirst = true;
    for (auto _ : state) {
        Size& first = sizes[smallerFirst ? 0 : 1];
        Size& second = sizes[smallerFirst ? 1 : 0];
        const std::optional<double> firstCost = perHit(first);
        const std::optional<double> secondCost = perHit(second);
        if (!firstCost || !secondCost) {
            state.SkipWithError("a hit of the page was not found");
            return;
        }
        const double smaller = smallerFirst ? *firstCost : *secondCost;
        const double larger = smallerFirst ? *secondCost : *firstCost;
        ratios.Add(larger, smaller);
        state.SetIterationTime(std::chrono::duration<double>(first.total + second.total).count() /
                               static_cast<double>(ratios.Rounds()));
        smallerFirst = !smallerFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ns_per_hit_2500"] = Milliseconds(sizes[0].total) * 1e6 / n / sizes[0].hits;
    state.counters["ns_per_hit_25000"] = Milliseconds(sizes[1].total) * 1e6 / n / sizes[1].hits;
    ratios.Report(state, "growth");
}
BENCHMARK(ParsingCostPerHit_25000Against2500Hits_Interleaved)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

BENCHMARK_MAIN();
