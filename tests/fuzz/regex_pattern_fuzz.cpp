// RegexMatcher with arbitrary patterns, options and subjects: invalid patterns, catastrophic
// backtracking and out-of-range numbers must all end in empty results. Where the pattern is one
// that searches the GBK bytes of the subject, every answer must be the UTF-8 way's, under a step
// limit that the input sets too.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tests/support/matcher_answers.h"
#include "text/byte_search_check.h"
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

// A time limit no input reaches, so that both ways search the whole subject.
constexpr std::chrono::seconds kNoTimeLimit{600};

void CompareWithUtf8(const std::string& pattern, const std::string& subject,
                     const varnel::RegexOptions& options, std::uint32_t steps) {
    const varnel::RegexLimits limits{.attemptSteps = steps, .totalTime = kNoTimeLimit};
    varnel::RegexMatcher bytes(limits);
    varnel::RegexMatcher utf8(limits, varnel::RegexSubjectForm::kUtf8Always);
    const varnel::test::MatcherAnswers fromBytes =
        varnel::test::AnswersOf(bytes, pattern, subject, options);
    Check(fromBytes == varnel::test::AnswersOf(utf8, pattern, subject, options),
          "the search over GBK bytes answers as the UTF-8 way", pattern);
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
    if (ran && varnel::SearchesAlikeInGbkBytes(matcher.GetPattern())) {
        // From a limit that most attempts pass over bytes to the program's.
        const std::uint32_t steps = replacement.empty()
                                        ? varnel::RegexLimits{}.attemptSteps
                                        : 20 + 40 * static_cast<std::uint32_t>(replacement.size());
        CompareWithUtf8(pattern, subject, options, steps);
    }
    return 0;
}
