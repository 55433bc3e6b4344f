#pragma once

// Result pages for the search benchmarks, from the generator of the text tests.

#include <string>

#include "tests/support/result_page.h"

namespace varnel::test {

// A UTF-8 result page with `count` hits.
inline std::string BenchPage(int count) {
    return ResultPage(MakeHits(count));
}

// One real hit, then about `bytes` of paragraphs that open a hit and never complete it.
inline std::string HostilePage(std::size_t bytes) {
    const std::string opening =
        "<p class=\"m-meta\">\n添加时间: 2024-01-01&nbsp;&nbsp;文件数: 1&nbsp;&nbsp;\n"
        "文件大小: 1 GB&nbsp;&nbsp;\n热度: 5&nbsp;&nbsp;速度: <b>慢</b>\n</p>\n";
    std::string page = HitMarkup(MakeHit(0));
    while (page.size() < bytes) {
        page += opening;
    }
    return page;
}

}  // namespace varnel::test
