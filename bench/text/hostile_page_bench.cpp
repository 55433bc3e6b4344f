// The matcher over the worst page of the hostile-page tests: the result pattern keeps every hit
// before and after a megabyte of bare paragraph openings, each of which starts an attempt that
// runs to the step limit. Beside it, in the same run, a bare PCRE2 loop that gets the same
// matches, and the bound on a page of 64 MiB of that stretch.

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

}  // namespace
}  // namespace varnel::test
