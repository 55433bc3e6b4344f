/*
 * Fills the result list from a page's text and sets how its columns sort. The filling runs in
 * three steps that can each be stopped by a pause: the matching, the dropping of the page's copy,
 * and the adding of rows. The sort keys come from the order functions of cell_order.h, one for
 * each column that has a kind of its own.
 */
#include "search/result_list.h"

#include "search/page/cell_order.h"

namespace varnel {
namespace {

// The rows added between two pauses.
constexpr std::int32_t kRowsBetweenPauses = 256;

// Adds the rows of the matches, taking `pause` between pieces of them; false when it said stop.
bool AddRows(const RegexMatcher& matcher, std::int32_t matches, ui::ListView resultList,
             const RegexPause& pause) {
    for (std::int32_t match = 1; match <= matches; ++match) {
        // An empty pause is not called. The first call comes at match 256, when 255 rows stand in
        // the list.
        if (pause && match % kRowsBetweenPauses == 0 && !pause()) {
            return false;
        }
        const int row = ui::AddListRow(resultList, "");
        const ResultRow cells = ResultRowOf(matcher, match);
        for (int column = 1; column <= kResultColumns; ++column) {
            ui::SetListCellText(resultList, row, column, CellText(cells, column));
        }
    }
    return true;
}

}  // namespace

std::int32_t FillResultList(RegexMatcher& matcher, const std::string& pageText,
                            ui::ListView resultList, const RegexPause& pause,
                            const RegexPause& betweenRows) {
    // FindResults returns only a count, which does not tell a stopped matching from a finished
    // one, so the wrapper notes the pause's answer here. Without a pause the wrapper stays empty
    // as well.
    bool ended = false;
    RegexPause watched;
    if (pause) {
        watched = [&pause, &ended] {
            ended = !pause();
            return !ended;
        };
    }
    const std::int32_t matches = FindResults(matcher, pageText, watched);
    // The rows read the groups only: the matcher's copy of the page goes before they are made.
    if (!matcher.KeepOnlyGroupTexts(betweenRows) || ended) {
        return 0;
    }
    if (!AddRows(matcher, matches, resultList, betweenRows)) {
        // Clears the whole list, including rows from before the call, which the filling itself
        // does not remove.
        ui::ClearListRows(resultList);
        return 0;
    }
    return matches;
}

void SetResultListOrders(ui::ListView resultList) {
    constexpr int kAddedTimeColumn = 2;
    constexpr int kFileCountColumn = 3;
    constexpr int kFileSizeColumn = 4;
    constexpr int kPopularityColumn = 5;
    constexpr int kSpeedColumn = 6;
    // Wraps an order function so that it takes the list's std::string cells; the pointer is
    // captured by value because the wrapper outlives this call.
    const auto by = [](std::optional<double> (*order)(std::string_view)) {
        return [order](const std::string& cell) { return order(cell); };
    };
    ui::SetListColumnSortKey(resultList, kAddedTimeColumn, by(DateOrder));
    ui::SetListColumnSortKey(resultList, kFileCountColumn, by(NumberOrder));
    ui::SetListColumnSortKey(resultList, kFileSizeColumn, by(SizeOrder));
    ui::SetListColumnSortKey(resultList, kPopularityColumn, by(NumberOrder));
    ui::SetListColumnSortKey(resultList, kSpeedColumn, by(SpeedOrder), ui::KeylessCells::ByText);
}

}  // namespace varnel
