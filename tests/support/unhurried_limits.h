#pragma once

// Matcher limits for tests of what the matcher finds rather than of when it stops: the program's
// step limit, and a time bound for a page far beyond what any test page needs, even sanitized on
// a loaded machine with two cores. The page's time bound itself is tested with a bound the test
// sets (tests/text).

#include <chrono>

#include "text/regex_matcher.h"

namespace varnel::test {

inline RegexLimits UnhurriedLimits() {
    RegexLimits limits;
    limits.totalTime = std::chrono::minutes(10);
    return limits;
}

}  // namespace varnel::test
