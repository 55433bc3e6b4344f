/*
 * Turns a list cell's text into a number to sort by, or into none when the text as a whole does
 * not read as the kind asked for. The number, size and date functions trim the blanks, then pass a
 * view by reference to small readers that cut what they have read off its front. What is left
 * after a reader decides the next step, and text left over at the end means none, so a cell is not
 * sorted by a number that is merely its beginning. Speeds are looked up as whole words instead.
 */
#include "search/page/cell_order.h"

#include <array>
#include <charconv>
#include <chrono>
#include <string>
#include <system_error>

#include "search/page/blanks.h"
#include "text/charset.h"

namespace varnel {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads the text's leading digits as a whole number; none when it starts with no digit or has
// more than `maxDigits` of them.
std::optional<int> TakeWholeNumber(std::string_view& text, std::size_t maxDigits) {
    std::size_t length = 0;
    int value = 0;
    while (length < text.size() && IsDigit(text[length])) {
        // A digit past the limit fails the whole read instead of ending it: "20261-1-5" has no
        // year, rather than the year 2026. With the limits passed in this file, 4 and 2, the int
        // cannot overflow.
        if (length == maxDigits) {
            return std::nullopt;
        }
        value = value * 10 + (text[length] - '0');
        ++length;
    }
    if (length == 0) {
        return std::nullopt;
    }
    // The view is cut only on success, so after a failure the caller still has its text untouched.
    text.remove_prefix(length);
    return value;
}

// Reads a leading decimal number: digits, in groups of three after a first group of one to
// three when commas part them, and an optional fraction after a point.
std::optional<double> TakeDecimal(std::string_view& text) {
    std::string digits;
    std::size_t at = 0;
    // Digits since the last comma, or since the start while there is none; at a comma it tells
    // whether the group just ended has a legal length.
    std::size_t groupDigits = 0;
    bool grouped = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (IsDigit(c)) {
            digits += c;
            ++groupDigits;
        } else if (c == ',' && groupDigits >= 1 && groupDigits <= 3 &&
                   (!grouped || groupDigits == 3)) {
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    // No comma follows the last group to check it, so it is checked here: "1,23" and "1,234," give
    // none, as does ".5" with no digit at all. "1234,567" stops at its comma with 1234 read, and
    // the caller refuses the cell for the rest.
    if (groupDigits == 0 || (grouped && groupDigits != 3)) {
        return std::nullopt;
    }
    if (at < text.size() && text[at] == '.') {
        digits += '.';
        const std::size_t point = at++;
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            digits += text[at];
        }
        // A point needs a digit after it: "12." gives none.
        if (at == point + 1) {
            return std::nullopt;
        }
    }
    double value = 0;
    // from_chars expects a point whatever the locale is; a number too large for a double comes
    // back as an error and so as none.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) {
        return std::nullopt;
    }
    text.remove_prefix(at);
    return value;
}

// The factor of a size unit, none for a text that is no unit.
std::optional<double> UnitFactor(std::string_view unit) {
    constexpr std::array<std::string_view, 5> kUnits = {"b", "kb", "mb", "gb", "tb"};
    // This test comes first because the code below reads unit[0] and has room for two characters.
    // It also refuses a size written without a unit.
    if (unit.empty() || unit.size() > 2) {
        return std::nullopt;
    }
    const std::array<char, 2> lower = {Lower(unit[0]), unit.size() > 1 ? Lower(unit[1]) : '\0'};
    const std::string_view name(lower.data(), unit.size());
    double factor = 1;
    for (const std::string_view known : kUnits) {
        if (name == known) {
            return factor;
        }
        // Each unit passed over multiplies by 1024: "GB" is compared as "gb", the fourth name, and
        // gives 1024 * 1024 * 1024 = 1073741824.
        factor *= 1024;
    }
    return std::nullopt;
}

bool Take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// "hh:mm" or "hh:mm:ss", the whole text; seconds into the day.
std::optional<int> TimeOfDay(std::string_view text) {
    const std::optional<int> hours = TakeWholeNumber(text, 2);
    if (!hours || !Take(text, ':')) {
        return std::nullopt;
    }
    const std::optional<int> minutes = TakeWholeNumber(text, 2);
    std::optional<int> seconds = 0;
    // A second colon demands seconds, so "08:30:" fails, while "08:30" keeps the 0 and gives (8 *
    // 60 + 30) * 60 = 30600.
    if (minutes && Take(text, ':')) {
        seconds = TakeWholeNumber(text, 2);
    }
    if (!minutes || !seconds || !text.empty() || *hours > 23 || *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    return (*hours * 60 + *minutes) * 60 + *seconds;
}

}  // namespace

std::optional<double> NumberOrder(std::string_view cell) {
    std::string_view text = TrimmedBlanks(cell);
    const std::optional<double> value = TakeDecimal(text);
    return value && text.empty() ? value : std::nullopt;
}

std::optional<double> SizeOrder(std::string_view cell) {
    std::string_view text = TrimmedBlanks(cell);
    const std::optional<double> amount = TakeDecimal(text);
    if (!amount) {
        return std::nullopt;
    }
    // For "1.5 GB" the view now holds " GB", and the result is 1.5 * 1073741824 = 1610612736.
    const std::optional<double> factor = UnitFactor(TrimmedBlanks(text));
    return factor ? std::optional<double>(*amount * *factor) : std::nullopt;
}

std::optional<double> SpeedOrder(std::string_view cell) {
    // Made on the first call and kept, since a sort asks for many cells. The whole word must
    // match, so 较快 is not taken for 快.
    static const std::array<std::string, 5> kFastestFirst = {Gbk("极快"), Gbk("较快"), Gbk("快"),
                                                             Gbk("一般"), Gbk("慢")};
    const std::string_view word = TrimmedBlanks(cell);
    for (std::size_t rank = 0; rank < kFastestFirst.size(); ++rank) {
        if (word == kFastestFirst[rank]) {
            return static_cast<double>(rank + 1);
        }
    }
    return std::nullopt;
}

std::optional<double> DateOrder(std::string_view cell) {
    using namespace std::chrono;
    std::string_view text = TrimmedBlanks(cell);
    const std::optional<int> year = TakeWholeNumber(text, 4);
    // The separator found after the year must also part the month from the day: "2026-1/5" gives
    // none. '\0' marks a text that ends with the year and equals none of the three.
    const char separator = text.empty() ? '\0' : text.front();
    if (!year || (separator != '-' && separator != '/' && separator != '.') ||
        !Take(text, separator)) {
        return std::nullopt;
    }
    const std::optional<int> month = TakeWholeNumber(text, 2);
    if (!month || !Take(text, separator)) {
        return std::nullopt;
    }
    const std::optional<int> day = TakeWholeNumber(text, 2);
    if (!day) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year(*year), std::chrono::month(*month),
                              std::chrono::day(*day)};
    // Two digits can still say month 13 or 30 February; ok() refuses what the calendar does not
    // have.
    if (!date.ok()) {
        return std::nullopt;
    }
    std::optional<int> seconds = 0;
    // A date alone counts as midnight. Once a blank or "T" follows it, a full time must come too.
    if (!text.empty()) {
        if (!IsBlank(text.front()) && text.front() != 'T') {
            return std::nullopt;
        }
        seconds = TimeOfDay(TrimmedBlanks(text.substr(1)));
    }
    if (!seconds) {
        return std::nullopt;
    }
    const auto days = sys_days(date).time_since_epoch().count();
    // The days become a double before the multiplication, whose product would outgrow a 32-bit
    // integer for dates after 2038. "2026/1/5 08:30" is day 20458, so 20458 * 86400 + 30600 =
    // 1767601800.
    return static_cast<double>(days) * 86400 + *seconds;
}

}  // namespace varnel
