#pragma once

// ResultRow as GoogleTest prints it: the seven cells in UTF-8, in column order; and the rows
// that generated hits give.

#include <ostream>
#include <vector>

#include "search/page/result_page.h"
#include "tests/support/result_page.h"
#include "text/charset.h"

namespace varnel {

// Beside ResultRow, where GoogleTest looks for it.
inline void PrintTo(const ResultRow& row, std::ostream* out) {
    *out << "{" << GbkToUtf8(row.name) << " | " << GbkToUtf8(row.addedTime) << " | "
         << GbkToUtf8(row.fileCount) << " | " << GbkToUtf8(row.fileSize) << " | "
         << GbkToUtf8(row.popularity) << " | " << GbkToUtf8(row.speed) << " | "
         << GbkToUtf8(row.magnetLink) << "}";
}

}  // namespace varnel

namespace varnel::test {

// The row the list shows for a hit: the name from group 7, then groups 1 to 6.
inline ResultRow RowOf(const Hit& hit) {
    return ResultRow{Gbk(hit.Group(7)), Gbk(hit.Group(1)), Gbk(hit.Group(2)), Gbk(hit.Group(3)),
                     Gbk(hit.Group(4)), Gbk(hit.Group(5)), Gbk(hit.Group(6))};
}

inline std::vector<ResultRow> RowsOf(const std::vector<Hit>& hits) {
    std::vector<ResultRow> rows;
    for (const Hit& hit : hits) {
        rows.push_back(RowOf(hit));
    }
    return rows;
}

}  // namespace varnel::test
