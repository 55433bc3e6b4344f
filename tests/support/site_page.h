#pragma once

// Result pages as the search site writes them (UTF-8, LF line ends), for the search tests.

#include <string>
#include <vector>

#include "search/page/result_page.h"
#include "text/charset.h"

namespace varnel::test {

// One hit as the site shows it; all texts UTF-8 as they stand in the page source.
struct SiteHit {
    std::string addedTime = "2024-03-01";
    std::string fileCount = "3";
    std::string fileSize = "1.4 GB";
    std::string popularity = "512";
    std::string speed = "快";
    std::string href = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
    std::string alt = "下载 星河远航 Silver Tide 1080p";
};

inline std::string HitHtml(const SiteHit& hit) {
    return "<div class=\"m-item\">\n<h3 class=\"m-title\">title</h3>\n"
           "<p class=\"m-meta\">\n"
           "添加时间: " +
           hit.addedTime + "&nbsp;&nbsp;文件数: " + hit.fileCount +
           "&nbsp;&nbsp;\n"
           "文件大小: " +
           hit.fileSize +
           "&nbsp;&nbsp;\n"
           "热度: " +
           hit.popularity +
           "&nbsp;&nbsp;速度: "
           "<span style=\"color: green; font-weight:bold;\">" +
           hit.speed +
           "</span> &nbsp;&nbsp;\n"
           "<a href=\"" +
           hit.href + "\" alt=\"" + hit.alt + "\">磁力下载</a>\n</p>\n</div>\n";
}

// A whole page around the hits; `head` goes into <head>, e.g. a charset declaration.
inline std::string PageHtml(const std::vector<SiteHit>& hits, const std::string& head = "") {
    std::string page = "<!DOCTYPE html>\n<html>\n<head>\n" + head +
                       "<title>搜索结果</title>\n"
                       "</head>\n<body>\n<div class=\"m-list\">\n";
    for (const SiteHit& hit : hits) {
        page += HitHtml(hit);
    }
    return page + "</div>\n</body>\n</html>\n";
}

// The row the list should show for a hit, given its name cell (GBK, from the alt text).
inline ResultRow ExpectedRow(const SiteHit& hit, const std::string& nameUtf8) {
    return ResultRow{Gbk(nameUtf8),       Gbk(hit.addedTime), Gbk(hit.fileCount), Gbk(hit.fileSize),
                     Gbk(hit.popularity), Gbk(hit.speed),     Gbk(hit.href)};
}

}  // namespace varnel::test
