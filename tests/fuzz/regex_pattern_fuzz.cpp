// RegexMatcher with arbitrary patterns, options and subjects: invalid patterns, catastrophic
// backtracking and out-of-range numbers must all end in empty results. Under a step limit that
// the input sets too, the retries of attempts past it only add matches: every match found
// without retries is found with them, in the same order, and the caller's pauses change
// nothing.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "text/regex_matcher.h"

namespace {

using varnel::test::Check;

constexpr std::int32_t kMatchesRead = 64;

void CheckFreshMatcher() {
    varnel::RegexMatcher fresh;
    Check(fresh.MatchCount() == 0, "a fresh matcher has no matches");
    Check(fresh.MatchText(1).empty() && fresh.GetPattern().empty() && fresh.Replace("x").empty(),
          "a fresh matcher gives empty texts");
}

void ReadMatches(varnel::RegexMatcher& matcher) {
    const std::int32_t count = matcher.MatchCount();
    const std::int32_t groups = matcher.SubmatchCount();
    for (std::int32_t i = std::max(count - kMatchesRead, 0); i <= count + 1; ++i) {
        (void)matcher.MatchText(i);
        for (std::int32_t j = -1; j <= std::min(groups, 40) + 1; ++j) {
            (void)matcher.SubmatchText(i, j);
        }
    }
    (void)matcher.MatchText(-1);
    (void)matcher.SubmatchText(INT32_MAX, INT32_MAX);
}

std::vector<std::string> MatchTexts(const varnel::RegexMatcher& matcher) {
    std::vector<std::string> texts;
    for (std::int32_t i = 1; i <= matcher.MatchCount(); ++i) {
        texts.push_back(matcher.MatchText(i));
    }
    return texts;
}

// Whether `part` stands in `whole` in the same order, others between.
bool IsInOrderWithin(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    auto at = whole.begin();
    for (const std::string& text : part) {
        at = std::find(at, whole.end(), text);
        if (at == whole.end()) {
            return false;
        }
        ++at;
    }
    return true;
}

void CheckRetriesOnlyAdd(const std::string& pattern, const std::string& subject,
                         const varnel::RegexOptions& options, std::uint32_t steps) {
    // A clock that moves a frame at every reading, and a time no input reaches.
    std::chrono::steady_clock::time_point now{};
    const auto clock = [&now] { return now += std::chrono::milliseconds(16); };
    const auto noTimeLimit = std::chrono::hours(24 * 365);
    varnel::RegexMatcher plain(varnel::RegexLimits{.attemptSteps = steps,
                                                   .longestAttemptSteps = steps,
                                                   .totalTime = noTimeLimit,
                                                   .clock = clock});
    varnel::RegexMatcher retrying(
        varnel::RegexLimits{.attemptSteps = steps, .totalTime = noTimeLimit, .clock = clock});
    varnel::RegexMatcher paused(
        varnel::RegexLimits{.attemptSteps = steps, .totalTime = noTimeLimit, .clock = clock});
    plain.Create(pattern, subject, options);
    retrying.Create(pattern, subject, options);
    int pauses = 0;
    paused.Create(pattern, subject, options, [&pauses] { return ++pauses > 0; });
    const std::vector<std::string> withRetries = MatchTexts(retrying);
    Check(IsInOrderWithin(MatchTexts(plain), withRetries),
          "every match without retries is found with them", pattern);
    Check(MatchTexts(paused) == withRetries, "the pauses change nothing", pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static varnel::RegexMatcher matcher;
    static bool firstRun = true;
    if (firstRun) {
        CheckFreshMatcher();
        firstRun = false;
    }
    FuzzedDataProvider input(data, size);
    const varnel::RegexOptions options{.caseSensitive = input.ConsumeBool(),
                                       .multiline = input.ConsumeBool(),
                                       .global = input.ConsumeBool(),
                                       .substituteQuotes = input.ConsumeBool()};
    const std::string pattern = input.ConsumeRandomLengthString(512);
    const std::string replacement = input.ConsumeRandomLengthString(32);
    const std::string subject = input.ConsumeRemainingBytesAsString();

    const bool ran = matcher.Create(pattern, subject, options);
    if (!ran) {
        Check(matcher.MatchCount() == 0, "a failed Create leaves no matches");
    }
    if (!options.global) {
        Check(matcher.MatchCount() <= 1, "without global at most one match");
    }
    ReadMatches(matcher);
    (void)matcher.Replace(replacement);
    if (ran && options.global) {
        // From a limit that most attempts pass to the program's.
        const std::uint32_t steps = replacement.empty()
                                        ? varnel::RegexLimits{}.attemptSteps
                                        : 20 + 40 * static_cast<std::uint32_t>(replacement.size());
        CheckRetriesOnlyAdd(pattern, subject, options, steps);
    }
    return 0;
}
