#include "search/result_list.h"

namespace varnel {

std::int32_t FillResultList(RegexMatcher& matcher, const std::string& pageText,
                            ui::ListView resultList) {
    const std::int32_t matches = FindResults(matcher, pageText);
    for (std::int32_t match = 1; match <= matches; ++match) {
        const int row = ui::AddListRow(resultList, "");
        const ResultRow cells = ResultRowOf(matcher, match);
        for (int column = 1; column <= kResultColumns; ++column) {
            ui::SetListCellText(resultList, row, column, CellText(cells, column));
        }
    }
    return matches;
}

}  // namespace varnel
