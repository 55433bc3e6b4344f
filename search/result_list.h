#pragma once

#include <cstdint>
#include <string>

#include "search/page/result_page.h"
#include "text/regex_matcher.h"
#include "ui/toolkit.h"

namespace varnel {

// Adds one row to `resultList` per match of ResultPattern in `pageText`, in page order, each cell
// holding exactly what its group matched. Returns the number of rows added. The matcher keeps the
// texts of the groups, not the page (RegexMatcher::KeepOnlyGroupTexts). The matching takes
// `pause` on its way, and the filling takes `betweenRows` between pieces of a few hundred rows;
// when either ends its work (the load was abandoned), the list is left without rows.
std::int32_t FillResultList(RegexMatcher& matcher, const std::string& pageText,
                            ui::ListView resultList, const RegexPause& pause = {},
                            const RegexPause& betweenRows = {});

// How the result list sorts by each column when the user clicks its caption: "添加时间" by date,
// "文件数" and "热度" as numbers, "文件大小" by size with its unit, "速度" by the site's speed
// words fastest first and other texts after them by their text, "文件名" by its text as a person
// reads it.
void SetResultListOrders(ui::ListView resultList);

}  // namespace varnel
