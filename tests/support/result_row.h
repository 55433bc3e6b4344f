#pragma once

// ResultRow as GoogleTest prints it: the seven cells in UTF-8, in column order.

#include <ostream>

#include "search/page/result_page.h"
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
