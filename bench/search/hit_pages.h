#pragma once

// Result pages of realistic size for the search benchmarks, built with the tests' page writer.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/search/site_page.h"
#include "text/url_codec.h"

namespace varnel::bench {

inline test::SiteHit BenchHit(int i) {
    static const std::vector<std::string> titles = {"星河远航", "雾都来信", "白塔守望者",
                                                    "長夜行舟", "青鸟归途", "龍門客棧外傳"};
    static const std::vector<std::string> latin = {"Silver Tide", "Ember Quay", "Kestrel Nine",
                                                   "Lumen Drift", "Pale Meridian"};
    const std::string name = titles[i % titles.size()] + " " + latin[i % latin.size()] + " " +
                             std::to_string(1998 + i % 29) + " 1080p WEB-DL 简体中字";
    char hash[41];
    std::snprintf(hash, sizeof hash, "%08x%08x%08x%08x%08x", i * 2654435761u, i * 40503u,
                  i ^ 0x5bd1e995u, i * 97u, i + 12345u);
    test::SiteHit hit;
    hit.addedTime = "2024-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10);
    hit.fileCount = std::to_string(1 + i % 40);
    hit.fileSize = std::to_string(1 + i % 30) + "." + std::to_string(i % 10) + " GB";
    hit.popularity = std::to_string(i * 37 % 9000);
    hit.speed = i % 3 == 0 ? "极快" : i % 3 == 1 ? "较快" : "一般";
    // The site percent-encodes the display name as UTF-8.
    hit.href =
        std::string("magnet:?xt=urn:btih:") + hash + "&dn=" + UrlEncode(Gbk(name), true, true);
    hit.alt = "下载 " + name;
    return hit;
}

// A UTF-8 result page with `count` hits.
inline std::string BenchPage(int count) {
    std::vector<test::SiteHit> hits;
    hits.reserve(count);
    for (int i = 0; i < count; ++i) {
        hits.push_back(BenchHit(i));
    }
    return test::PageHtml(hits, "<meta charset=utf-8>\n");
}

// One real hit, then about `bytes` of paragraphs that open a hit and never complete it.
inline std::string HostilePage(std::size_t bytes) {
    const std::string opening =
        "<p class=\"m-meta\">\n添加时间: 2024-01-01&nbsp;&nbsp;文件数: 1&nbsp;&nbsp;\n"
        "文件大小: 1 GB&nbsp;&nbsp;\n热度: 5&nbsp;&nbsp;速度: <b>慢</b>\n</p>\n";
    std::string page = test::HitHtml(BenchHit(0));
    while (page.size() < bytes) {
        page += opening;
    }
    return page;
}

}  // namespace varnel::bench
