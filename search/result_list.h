#pragma once

#include <cstdint>
#include <string>

#include "text/regex_matcher.h"
#include "ui/toolkit.h"

namespace varnel {

// One hit as the result list shows it, in column order. All texts GBK.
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

// The regular expression of one hit on a result page: 273 characters, seven groups.
const std::string& ResultPattern();

// Adds one row to `resultList` per match of ResultPattern in `pageText`, in page order, each cell
// holding exactly what its group matched. Returns the number of rows added.
std::int32_t FillResultList(RegexMatcher& matcher, const std::string& pageText,
                            ui::ListView resultList);

}  // namespace varnel
