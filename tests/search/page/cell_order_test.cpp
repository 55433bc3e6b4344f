// How the result list's cells order when the list is sorted: numbers, sizes with their units and
// dates read as the page writes them, and every cell that does not read as its column's kind
// left without an order.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "search/page/cell_order.h"
#include "text/charset.h"

namespace varnel::test {
namespace {

// One cell and the sort key it must give. An empty `order` means that the cell does not read as
// its column's kind.
struct Case {
    const char* cell;  // UTF-8, read as GBK
    std::optional<double> order;
};

// Runs one column's function over its cells. A failed `EXPECT_EQ` does not stop the loop, so each
// wrong cell is reported, in quotes so that blanks show. Orders are compared exactly, without a
// tolerance.
void ExpectOrders(const std::function<std::optional<double>(std::string_view)>& order,
                  std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(order(Gbk(c.cell)), c.order) << "\"" << c.cell << "\"";
    }
}

// Units step by 1024, so "1,024 MB" equals one `kGiga`. Multiplying by a power of two adds no
// rounding, which is why 1.2 * `kGiga` can be compared exactly.
constexpr double kKilo = 1024;
constexpr double kMega = kKilo * 1024;
constexpr double kGiga = kMega * 1024;
constexpr double kTera = kGiga * 1024;
// Seconds in a day: date orders count seconds from 1970-01-01.
constexpr double kDay = 86400;

// Blanks around the number are dropped. Commas must part groups of three digits after a first
// group of one to three, so "1,23" and "1234,567" have no order. A point needs digits on both
// sides, and signs, exponents or trailing words leave the cell without an order.
TEST(CellOrder, NumbersReadAsDecimals) {
    ExpectOrders(NumberOrder, {
                                  {"0", 0},
                                  {"12", 12},
                                  {" 9999 ", 9999},
                                  {"1,234", 1234},
                                  {"12,345,678", 12345678},
                                  {"2.5", 2.5},
                                  {"007", 7},
                                  {"", std::nullopt},
                                  {"   ", std::nullopt},
                                  {"-3", std::nullopt},
                                  {"1,23", std::nullopt},
                                  {"1234,567", std::nullopt},
                                  {"12,", std::nullopt},
                                  {"3.", std::nullopt},
                                  {".5", std::nullopt},
                                  {"12 个", std::nullopt},
                                  {"未知", std::nullopt},
                                  {"1e3", std::nullopt},
                              });
}

// The order is in bytes, and a unit is required: a bare "1.2" could not be compared with the other
// sizes. Blanks or a tab between number and unit are optional, and nothing may follow the unit.
TEST(CellOrder, SizesReadWithTheirUnitInEitherCase) {
    ExpectOrders(SizeOrder, {
                                {"512 B", 512},
                                {"1 KB", kKilo},
                                {"1.5 KB", 1.5 * kKilo},
                                {"700mb", 700 * kMega},
                                {"700 Mb", 700 * kMega},
                                {"1.2 GB", 1.2 * kGiga},
                                {"0.5gB", 0.5 * kGiga},
                                {"2 TB", 2 * kTera},
                                {"1,024 MB", kGiga},
                                {" 3.25\tGB ", 3.25 * kGiga},
                                {"1.2", std::nullopt},
                                {"GB", std::nullopt},
                                {"1.2 PB", std::nullopt},
                                {"1.2 G", std::nullopt},
                                {"1.2 GBs", std::nullopt},
                                {"1.2 吉", std::nullopt},
                                {"", std::nullopt},
                            });
}

// The rank grows as the speed falls, so ascending order puts the fastest first. The whole word has
// to match once blanks are dropped: 较慢 contains 慢 and 快速 contains 快, yet neither gets a rank.
TEST(CellOrder, SpeedsRankTheSitesWordsFastestFirst) {
    ExpectOrders(SpeedOrder, {
                                 {"极快", 1},
                                 {"较快", 2},
                                 {"快", 3},
                                 {"一般", 4},
                                 {"慢", 5},
                                 {" 快 ", 3},
                                 {"较慢", std::nullopt},
                                 {"快速", std::nullopt},
                                 {"极快!", std::nullopt},
                                 {"fast", std::nullopt},
                                 {"", std::nullopt},
                             });
}

// No time zone enters into it: 1970-01-01 is 0 wherever the test runs.
TEST(CellOrder, DatesReadAsYearMonthDayWithOrWithoutATime) {
    // 56 years of 365 days plus 14 leap days make 20454 for 2026-01-01, and December 17 is 350
    // days later.
    const double day2026_12_17 = 20804 * kDay;  // days from 1970-01-01
    // Both separators must be the same, so "2026-12/17" fails. Month and day may have one digit:
    // 2026-1-5 lies 346 days before December 17. A time adds its seconds, 08:30 being 8.5 * 3600 =
    // 30600, and an hour without minutes voids the whole cell. Days are checked against the
    // calendar: February 29 exists in 2024 but not in 2023.
    ExpectOrders(DateOrder, {
                                {"1970-01-01", 0},
                                {"2026-12-17", day2026_12_17},
                                {"2026/12/17", day2026_12_17},
                                {"2026.12.17", day2026_12_17},
                                {" 2026-12-17 ", day2026_12_17},
                                {"2026-1-5", (20804 - 346) * kDay},
                                {"2026-12-17 08:30", day2026_12_17 + 8.5 * 3600},
                                {"2026-12-17T08:30:15", day2026_12_17 + 8.5 * 3600 + 15},
                                {"2024-02-29", 19782 * kDay},
                                {"2023-02-29", std::nullopt},
                                {"2026-13-01", std::nullopt},
                                {"2026-12-32", std::nullopt},
                                {"2026-12/17", std::nullopt},
                                {"2026-12-17 25:00", std::nullopt},
                                {"2026-12-17 08", std::nullopt},
                                {"2026-12-17x", std::nullopt},
                                {"17-12-2026", std::nullopt},
                                {"昨天", std::nullopt},
                                {"", std::nullopt},
                            });
}

// The literals are split or written in hex because a hex escape takes in every hex digit after it:
// "\x81B" would be read as one escape, not as the byte 81 followed by "B".
TEST(CellOrder, GbkTrailBytesThatLookLikeDigitsOrUnitsAreNoPartOfAnOrder) {
    // The second byte of a GBK character may be any of 0x40 to 0xFE, letters included: 丂 is
    // 81 40, and 81 62 and 81 42 end in "b" and "B".
    for (const std::string& cell : {Gbk("1 丂"), std::string("12\x81\x62"),
                                    std::string("12 \x81"
                                                "B")}) {
        // Taken byte by byte, the last two cells end in a 12 and a "b" or "B", which could pass
        // for 12 bytes.
        EXPECT_EQ(SizeOrder(cell), std::nullopt);
        // The digits in front must not be taken alone either: a character after them leaves the
        // cell without an order.
        EXPECT_EQ(NumberOrder(cell), std::nullopt);
    }
}

}  // namespace
}  // namespace varnel::test
