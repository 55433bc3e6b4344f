// The matcher over the hard pages of the hostile-page tests: the result pattern keeps every hit
// before and after a megabyte of bare paragraph openings, each of which starts an attempt that
// runs to the step limit, beside a bare PCRE2 loop in the same run that gets the same matches;
// the bound on a page of 64 MiB of that stretch; and the large page of 130,218 real hits, many
// of them costly and one past the first step limit, listed whole within the page's bound.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/text/bare_pcre2.h"
#include "search/page/result_page.h"
#include "tests/support/hostile_pages.h"
#include "tests/support/result_row.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"

namespace varnel::test {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Whether the matcher's first hits are these, every cell as the page wrote it.
bool StartsWithHits(const RegexMatcher& matcher, const std::vector<Hit>& hits) {
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (ResultRowOf(matcher, static_cast<std::int32_t>(i + 1)) != RowOf(hits[i])) {
            return false;
        }
    }
    return true;
}

// The search's matching of the decoded worst page (its conversion to UTF-8 included), next to
// the bare loop over the same page; the two take turns at going first.
void WorstHostilePageAgainstBarePcre2(benchmark::State& state) {
    const HostileResultPage page = WorstHostilePage();
    const std::string pageText = UrlDecode(page.html, {.fromUtf8 = true});
    const std::string units = GbkToUtf8(pageText);
    BarePcre2 bare(GbkToUtf8(ResultPattern()));
    RegexMatcher matcher;
    Clock::duration bareTime{};
    Clock::duration matcherTime{};
    bool bareFirst = true;
    const auto runBare = [&] {
        const auto started = Clock::now();
        const int matches = bare.CountMatches(units);
        bareTime += Clock::now() - started;
        return matches;
    };
    for (auto _ : state) {
        int bareMatches = bareFirst ? runBare() : 0;
        const auto started = Clock::now();
        FindResults(matcher, pageText);
        const Clock::duration took = Clock::now() - started;
        matcherTime += took;
        bareMatches = bareFirst ? bareMatches : runBare();
        bareFirst = !bareFirst;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        const auto hits = static_cast<std::int32_t>(page.hits.size());
        if (matcher.MatchCount() != hits || !StartsWithHits(matcher, page.hits) ||
            bareMatches != hits) {
            state.SkipWithError("a hit around the hostile stretch was lost");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hits"] = static_cast<double>(page.hits.size());
    state.counters["page_bytes"] = static_cast<double>(page.html.size());
    state.counters["matcher_ms"] = Milliseconds(matcherTime) / n;
    state.counters["bare_pcre2_ms"] = Milliseconds(bareTime) / n;
    state.counters["ratio"] = Milliseconds(matcherTime) / Milliseconds(bareTime);
}
BENCHMARK(WorstHostilePageAgainstBarePcre2)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same stretch filling a page to 64 MiB: the time limit ends matching, the hits before the
// stretch are kept. The matcher's whole time, its conversion included.
void WorstStretchOf64MiB(benchmark::State& state) {
    const HostileResultPage page = PageAroundStretch(BareOpenings((64u << 20) - (16u << 10)));
    const std::string pageText = UrlDecode(page.html, {.fromUtf8 = true});
    const std::vector<Hit> before(page.hits.begin(), page.hits.begin() + 3);
    RegexMatcher matcher;
    for (auto _ : state) {
        FindResults(matcher, pageText);
    }
    if (!StartsWithHits(matcher, before)) {
        state.SkipWithError("the hits before the stretch were lost");
        return;
    }
    state.counters["page_bytes"] = static_cast<double>(page.html.size());
    state.counters["hits_kept"] = matcher.MatchCount();
}
BENCHMARK(WorstStretchOf64MiB)->Iterations(1)->Unit(benchmark::kMillisecond);

// The large page of the hostile-page tests, decoded as the search holds it: the matcher's whole
// time (its conversion included) with the program's limits, and every hit found within them.
// Beside it, for scale, a bare PCRE2 loop of the first step limit over the page in UTF-8, which
// gives up the hit that needs a retry.
void LargePageOf130218HitsWithinThePageBound(benchmark::State& state) {
    const std::string pageText = UrlDecode(LargePageHtml(), {.fromUtf8 = true});
    const std::string units = GbkToUtf8(pageText);
    BarePcre2 bare(GbkToUtf8(ResultPattern()));
    RegexMatcher matcher;
    Clock::duration matcherTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        const auto bareStarted = Clock::now();
        const int bareMatches = bare.CountMatches(units);
        bareTime += Clock::now() - bareStarted;
        const auto started = Clock::now();
        const std::int32_t found = FindResults(matcher, pageText);
        const Clock::duration took = Clock::now() - started;
        matcherTime += took;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        if (found != kLargePageHits || bareMatches != kLargePageHits - 1) {
            state.SkipWithError("the large page was not listed whole");
            return;
        }
    }
    for (const int index : {0, 20'000, 66'000, kLargePageHits - 1}) {
        if (ResultRowOf(matcher, index + 1) != RowOf(LargePageHit(index))) {
            state.SkipWithError("a hit of the large page came out wrong");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hits"] = kLargePageHits;
    state.counters["page_bytes"] = static_cast<double>(pageText.size());
    state.counters["matcher_ms"] = Milliseconds(matcherTime) / n;
    state.counters["bare_pcre2_ms"] = Milliseconds(bareTime) / n;
    state.counters["page_bound_ms"] = static_cast<double>(RegexLimits{}.totalTime.count());
    state.counters["ratio_to_bound"] =
        Milliseconds(matcherTime) / n / static_cast<double>(RegexLimits{}.totalTime.count());
}
BENCHMARK(LargePageOf130218HitsWithinThePageBound)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test
