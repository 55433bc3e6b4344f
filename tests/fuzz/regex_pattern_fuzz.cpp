// RegexMatcher with arbitrary patterns, options and subjects: invalid patterns, catastrophic
// backtracking and out-of-range numbers must all end in empty results.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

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
    return 0;
}
