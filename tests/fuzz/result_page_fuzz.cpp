// The result page's parser over mutated result pages, with one matcher kept across all inputs as
// the program keeps one for its whole life: the program's pattern, and the rows made the way the
// result list is filled.

#include <cstddef>
#include <cstdint>
#include <string>

#include "search/page/result_page.h"
#include "tests/fuzz/fuzz_support.h"
#include "text/regex_matcher.h"

namespace {

using varnel::test::Check;

// As the result page's description counts them.
constexpr std::size_t kResultPatternLength = 273;
constexpr int kResultGroups = 7;

// No cell holds a line feed, except that the name may begin with one.
void CheckRow(const varnel::ResultRow& row) {
    for (int column = 2; column <= varnel::kResultColumns; ++column) {
        const std::string& cell = varnel::CellText(row, column);
        Check(cell.find('\n') == std::string::npos, "a result field holds no line feed", cell);
    }
    Check(row.name.find('\n', 1) == std::string::npos, "a name holds no line feed after its start",
          row.name);
}

void CheckMatch(const varnel::RegexMatcher& matcher, std::int32_t i) {
    Check(matcher.SubmatchText(i, kResultGroups + 1).empty(),
          "a group beyond the pattern's reads empty");
    Check(!matcher.MatchText(i).empty(), "a hit is never empty");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static varnel::RegexMatcher matcher;
    const std::string& pattern = varnel::ResultPattern();
    Check(pattern.size() == kResultPatternLength, "the result pattern's length");

    const std::string page(reinterpret_cast<const char*>(data), size);
    Check(matcher.Create(pattern, page), "the result pattern runs over any page");
    const std::int32_t count = matcher.MatchCount();
    Check(count >= 0, "MatchCount is never negative");
    if (count > 0) {
        Check(matcher.SubmatchCount() == kResultGroups, "seven groups per hit");
    }
    for (std::int32_t i = 1; i <= count; ++i) {
        CheckRow(varnel::ResultRowOf(matcher, i));
        CheckMatch(matcher, i);
    }
    Check(varnel::ResultRowOf(matcher, count + 1) == varnel::ResultRow{},
          "a match beyond the count reads empty");
    Check(matcher.SubmatchText(0, 1).empty(), "match number 0 reads empty");
    return 0;
}
