#pragma once

// A decoded result page of the search site cut into hits: one match of ResultPattern is one hit,
// seven texts in the result list's column order. Widget-free: the result list fills itself from
// here, and so do the tests, fuzzers and benchmarks.

#include <cstdint>
#include <string>
#include <vector>

#include "text/regex_matcher.h"

namespace varnel {

// One hit as the result list shows it, in column order. All texts GBK, exactly as the pattern's
// groups matched them: nothing trimmed, no entity decoded, no tag removed.
struct ResultRow {
    std::string name;        // column 1
    std::string addedTime;   // column 2
    std::string fileCount;   // column 3
    std::string fileSize;    // column 4
    std::string popularity;  // column 5
    std::string speed;       // column 6
    std::string magnetLink;  // column 7, which the list does not show

    friend bool operator==(const ResultRow&, const ResultRow&) = default;
};

inline constexpr int kResultColumns = 7;

// The regular expression of one hit on a result page: 273 characters, seven groups.
const std::string& ResultPattern();

// Runs ResultPattern over `pageText` with the matcher's default options (case ignored,
// multi-line, global), taking `pause` on the way (RegexMatcher::Create), and returns the number
// of hits found.
std::int32_t FindResults(RegexMatcher& matcher, const std::string& pageText,
                         const RegexPause& pause = {});

// Hit `match` (from 1) of the matcher's last FindResults; empty cells for a match out of range.
ResultRow ResultRowOf(const RegexMatcher& matcher, std::int32_t match);

// The cell of `row` in list column `column`, 1 to kResultColumns.
const std::string& CellText(const ResultRow& row, int column);

// Every hit of the page, in page order.
std::vector<ResultRow> ParseResultPage(RegexMatcher& matcher, const std::string& pageText);

}  // namespace varnel
