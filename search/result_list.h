#pragma once

#include <cstdint>
#include <string>

#include "search/page/result_page.h"
#include "text/regex_matcher.h"
#include "ui/toolkit.h"

namespace varnel {

// Adds one row to `resultList` per match of ResultPattern in `pageText`, in page order, each cell
// holding exactly what its group matched. Returns the number of rows added.
std::int32_t FillResultList(RegexMatcher& matcher, const std::string& pageText,
                            ui::ListView resultList);

}  // namespace varnel
