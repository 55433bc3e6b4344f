#include "search/result_list.h"

#include <array>

namespace varnel {
namespace {

// The capture group behind each list column, columns 1 to 7.
constexpr std::array<int, 7> kGroupOfColumn = {7, 1, 2, 3, 4, 5, 6};

}  // namespace

const std::string& ResultPattern() {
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

std::int32_t FillResultList(RegexMatcher& matcher, const std::string& pageText,
                            ui::ListView resultList) {
    matcher.Create(ResultPattern(), pageText);
    const std::int32_t matches = matcher.MatchCount();
    for (std::int32_t match = 1; match <= matches; ++match) {
        const int row = ui::AddListRow(resultList, "");
        for (int column = 1; column <= static_cast<int>(kGroupOfColumn.size()); ++column) {
            ui::SetListCellText(resultList, row, column,
                                matcher.SubmatchText(match, kGroupOfColumn[column - 1]));
        }
    }
    return matches;
}

}  // namespace varnel
