#pragma once

// The result page's pattern, as the search uses it: six lines joined by line feeds, the first
// empty. Kept here as well because the fuzz build has no search/ library (it needs Qt).

#include <string>

namespace varnel::test {

inline const std::string& ResultPatternText() {
    static const std::string pattern =
        "\n"
        "<p class=\"m-meta\">\n"
        R"([\s|\S]*?: (.*?)&nbsp;&nbsp;[\s|\S]*?: (.*?)&nbsp;&nbsp;)"
        "\n"
        R"([\s|\S]*?: (.*?)&nbsp;&nbsp;)"
        "\n"
        R"([\s|\S]*?: (.*?)&nbsp;&nbsp;[\s|\S]*?: <span style="color: green; font-weight:bold;">(.*?)</span> &nbsp;&nbsp;)"
        "\n"
        R"(<a href=\x22(.*?)\x22 alt=\x22.*?(\s\S.*?)\x22>[\s|\S]*?)";
    return pattern;
}

inline constexpr std::size_t kResultPatternLength = 273;
inline constexpr int kResultGroups = 7;

}  // namespace varnel::test
