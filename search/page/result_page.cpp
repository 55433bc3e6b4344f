/*
 * Cuts a result page into rows by running one regular expression over it and copying the capture
 * groups of each match into named cells. The table of columns ties a list column to its field and
 * its group, and both the filling of a row and the lookup by column number go through it.
 * FindResults must run first, as ResultRowOf reads the matches that the matcher holds.
 */
#include "search/page/result_page.h"

#include <array>
#include <cstddef>

namespace varnel {
namespace {

struct Column {
    std::string ResultRow::*cell;
    int group;  // the pattern's capture group that fills the cell
};

// Columns 1 to 7.
constexpr std::array<Column, kResultColumns> kColumns = {{
    {&ResultRow::name, 7},
    {&ResultRow::addedTime, 1},
    {&ResultRow::fileCount, 2},
    {&ResultRow::fileSize, 3},
    {&ResultRow::popularity, 4},
    {&ResultRow::speed, 5},
    {&ResultRow::magnetLink, 6},
}};

// Columns count from 1 and the array from 0, so column 1 is index 0; the index is not checked.
const Column& ColumnAt(int column) {
    return kColumns[static_cast<std::size_t>(column - 1)];
}

}  // namespace

const std::string& ResultPattern() {
    // The line feeds are part of the pattern, so a page matches only with line breaks at the same
    // places. Group 7 begins with a white space character, which stays in the name.
    static const std::string pattern =
        "\n"
        R"(<p class="m-meta">)"
        "\n"
        R"([\s|\S]*?: (.*?)&nbsp;&nbsp;[\s|\S]*?: (.*?)&nbsp;&nbsp;)"
        "\n"
        R"([\s|\S]*?: (.*?)&nbsp;&nbsp;)"
        "\n"
        R"pattern([\s|\S]*?: (.*?)&nbsp;&nbsp;[\s|\S]*?: <span style="color: green; font-weight:bold;">(.*?)</span> &nbsp;&nbsp;)pattern"
        "\n"
        R"pattern(<a href=\x22(.*?)\x22 alt=\x22.*?(\s\S.*?)\x22>[\s|\S]*?)pattern";
    return pattern;
}

std::int32_t FindResults(RegexMatcher& matcher, const std::string& pageText,
                         const RegexPause& pause) {
    matcher.Create(ResultPattern(), pageText, {}, pause);
    return matcher.MatchCount();
}

ResultRow ResultRowOf(const RegexMatcher& matcher, std::int32_t match) {
    ResultRow row;
    for (const Column& column : kColumns) {
        row.*column.cell = matcher.SubmatchText(match, column.group);
    }
    return row;
}

// The reference points into `row` and lives no longer than it.
const std::string& CellText(const ResultRow& row, int column) {
    return row.*ColumnAt(column).cell;
}

std::vector<ResultRow> ParseResultPage(RegexMatcher& matcher, const std::string& pageText) {
    const std::int32_t matches = FindResults(matcher, pageText);
    std::vector<ResultRow> rows;
    rows.reserve(static_cast<std::size_t>(matches));
    for (std::int32_t match = 1; match <= matches; ++match) {
        rows.push_back(ResultRowOf(matcher, match));
    }
    return rows;
}

}  // namespace varnel
