#pragma once

// How the result list orders the cells of a column when the user sorts by it: a number for a
// cell that reads as one of the column's kind, none for a cell that does not (the list puts such
// cells after the others). The cells are GBK texts exactly as the page gave them; blanks around
// them are ignored.

#include <optional>
#include <string_view>

namespace varnel {

// "文件数" and "热度": a decimal number, "1234", "1,234" or "12.5".
std::optional<double> NumberOrder(std::string_view cell);
// "文件大小": a number with its unit B, KB, MB, GB or TB in either case, blanks between them or
// not ("1.5 GB", "700mb"); the size in bytes, a kilobyte being 1024 bytes.
std::optional<double> SizeOrder(std::string_view cell);
// "速度": the speed words of the site by rank, fastest first: 极快 1, 较快 2, 快 3, 一般 4, 慢 5;
// none for another text.
std::optional<double> SpeedOrder(std::string_view cell);
// "添加时间": a date as year, month and day joined by "-", "/" or ".", with or without a time
// of day ("2026-12-17", "2026/1/5 08:30", "2026-12-17 08:30:15"); seconds since 1970-01-01.
std::optional<double> DateOrder(std::string_view cell);

}  // namespace varnel
