// The matcher over the worst page of the hostile-page tests: the result pattern keeps every hit
// before and after a megabyte of bare paragraph openings, each of which starts an attempt that
// runs to the step limit. Beside it, in the same run, a bare PCRE2 loop that gets the same
// matches, and the bound on a page of 64 MiB of that stretch.

#define PCRE2_CODE_UNIT_WIDTH 16
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The least PCRE2 does for the same matches: the result pattern with the matcher's options,
// JIT-compiled, behind a callout that notes where each attempt starts, the same step limit, and
// one search per match or given-up attempt over the page already in UTF-16. Matches are counted,
// not kept.
class BarePcre2 {
  public:
    explicit BarePcre2(const std::u16string& pattern) {
        const std::u16string marked = u"(?C)(?:" + pattern + u")";
        pcre2_compile_context* compile = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(compile, PCRE2_NEWLINE_LF);
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(marked.data()), marked.size(),
                              PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                                  PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY |
                                  PCRE2_ALT_CIRCUMFLEX | PCRE2_CASELESS | PCRE2_MULTILINE,
                              &error, &offset, compile);
        pcre2_compile_context_free(compile);
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
        context_ = pcre2_match_context_create(nullptr);
        stack_ = pcre2_jit_stack_create(64 * 1024, 4 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign(context_, nullptr, stack_);
        pcre2_set_match_limit(context_, RegexLimits{}.attemptSteps);
        pcre2_set_callout(context_, NoteStart, &attemptStart_);
    }
    ~BarePcre2() {
        pcre2_jit_stack_free(stack_);
        pcre2_match_context_free(context_);
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    BarePcre2(const BarePcre2&) = delete;
    BarePcre2& operator=(const BarePcre2&) = delete;

    int CountMatches(std::u16string_view subject) {
        int matches = 0;
        for (std::size_t start = 0; start <= subject.size();) {
            const int found =
                pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                            start, PCRE2_NO_UTF_CHECK, data_, context_);
            if (found == PCRE2_ERROR_MATCHLIMIT) {
                start = attemptStart_ + 1;
                continue;
            }
            if (found <= 0) {
                break;
            }
            ++matches;
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
            start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
        }
        return matches;
    }

  private:
    static int NoteStart(pcre2_callout_block* block, void* start) {
        *static_cast<std::size_t*>(start) = block->start_match;
        return 0;
    }

    pcre2_code* code_ = nullptr;
    pcre2_match_data* data_ = nullptr;
    pcre2_match_context* context_ = nullptr;
    pcre2_jit_stack* stack_ = nullptr;
    std::size_t attemptStart_ = 0;
};

// Whether the matcher's first hits are these, every cell as the page wrote it.
bool StartsWithHits(const RegexMatcher& matcher, const std::vector<Hit>& hits) {
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (ResultRowOf(matcher, static_cast<std::int32_t>(i + 1)) != RowOf(hits[i])) {
            return false;
        }
    }
    return true;
}

// The search's matching of the decoded worst page (its conversion to UTF-16 included), next to
// the bare loop over the same page; the two take turns at going first.
void WorstHostilePageAgainstBarePcre2(benchmark::State& state) {
    const HostileResultPage page = WorstHostilePage();
    const std::string pageText = UrlDecode(page.html, {.fromUtf8 = true});
    const std::u16string units = GbkToUtf16(pageText);
    BarePcre2 bare(GbkToUtf16(ResultPattern()));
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
