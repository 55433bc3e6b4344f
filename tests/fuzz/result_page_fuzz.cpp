// The result pattern over mutated result pages, with one matcher kept across all inputs as the
// program keeps one for its whole life.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/result_pattern.h"
#include "text/regex_matcher.h"

namespace {

using varnel::test::Check;

void CheckMatch(varnel::RegexMatcher& matcher, std::int32_t i) {
    for (int group = 1; group <= varnel::test::kResultGroups; ++group) {
        const std::string text = matcher.SubmatchText(i, group);
        if (group < varnel::test::kResultGroups) {
            Check(text.find('\n') == std::string::npos, "a result field holds no line feed", text);
        }
    }
    Check(matcher.SubmatchText(i, varnel::test::kResultGroups + 1).empty(),
          "a group beyond the pattern's reads empty");
    Check(!matcher.MatchText(i).empty(), "a hit is never empty");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static varnel::RegexMatcher matcher;
    const std::string& pattern = varnel::test::ResultPatternText();
    Check(pattern.size() == varnel::test::kResultPatternLength, "the result pattern's length");

    const std::string page(reinterpret_cast<const char*>(data), size);
    Check(matcher.Create(pattern, page), "the result pattern runs over any page");
    const std::int32_t count = matcher.MatchCount();
    Check(count >= 0, "MatchCount is never negative");
    if (count > 0) {
        Check(matcher.SubmatchCount() == varnel::test::kResultGroups, "seven groups per hit");
    }
    for (std::int32_t i = 1; i <= count; ++i) {
        CheckMatch(matcher, i);
    }
    Check(matcher.SubmatchText(count + 1, 1).empty(), "a match beyond the count reads empty");
    Check(matcher.SubmatchText(0, 1).empty(), "match number 0 reads empty");
    return 0;
}
