#pragma once

// Result pages of the search site's layout, generated for tests and benchmarks: many hits of
// varied names, in the layout the result pattern cuts apart. Everything here is UTF-8, as the site
// sends it.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::test {

// One hit as the result list shows it; `name` is the title without the leading blank that the
// name cell keeps.
struct Hit {
    std::string addedTime;
    std::string fileCount;
    std::string fileSize;
    std::string popularity;
    std::string speed;
    std::string infoHash;
    std::string name;
    // Parameters of the link after the name, such as a list of trackers ("&amp;tr=..."), as they
    // stand in the page; none for most hits.
    std::string linkTail;

    // The href value after the page has been percent-decoded.
    std::string MagnetLink() const {
        return "magnet:?xt=urn:btih:" + infoHash + "&amp;dn=" + name + linkTail;
    }
    // What capture group g (1 to 7) of the result pattern holds for this hit.
    std::string Group(int g) const {
        switch (g) {
            case 1:
                return addedTime;
            case 2:
                return fileCount;
            case 3:
                return fileSize;
            case 4:
                return popularity;
            case 5:
                return speed;
            case 6:
                return MagnetLink();
            case 7:
                return " " + name;
            default:
                return {};
        }
    }
};

inline std::string Printf(const char* format, int a, int b = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// A varied, deterministic hit: simplified and traditional Chinese, ASCII, Latin with accents.
inline Hit MakeHit(int index) {
    static const std::vector<std::string_view> titles = {
        "[合集] 流浪地球 2 第%d集 1080p", "經典電影 精選輯 No.%d",
        "Ubuntu 24.04 Desktop amd64 #%d", "中文字幕 體育 频道 %d 高清",
        "Café Müller – Pina Bausch %d",
    };
    static const std::vector<std::string_view> speeds = {"极快", "快速", "一般", "较慢"};
    Hit hit;
    hit.addedTime = Printf("2024-%02d-%02d", 1 + index % 12, 1 + index % 28);
    hit.fileCount = std::to_string(1 + index % 40);
    hit.fileSize = Printf("%d.%02d GB", index % 9 + 1, index * 37 % 100);
    hit.popularity = std::to_string(index * 13 % 5000);
    hit.speed = std::string(speeds[static_cast<std::size_t>(index) % speeds.size()]);
    for (int i = 0; i < 5; ++i) {
        hit.infoHash += Printf("%08X", static_cast<int>((index + 1) * 2654435761u >> i));
    }
    std::string title(titles[static_cast<std::size_t>(index) % titles.size()]);
    hit.name = Printf(title.c_str(), index + 1);
    return hit;
}

inline std::vector<Hit> MakeHits(int count) {
    std::vector<Hit> hits;
    for (int i = 0; i < count; ++i) {
        hits.push_back(MakeHit(i));
    }
    return hits;
}

// Every byte of `text` that is no ASCII letter or digit as %XX, as the site writes link names.
inline std::string PercentEncoded(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        out += plain ? std::string(1, static_cast<char>(c)) : Printf("%%%02X", c);
    }
    return out;
}

// The paragraph of one hit, which the result pattern cuts apart. The name in the link is
// percent-encoded, as the site sends it.
inline std::string HitParagraph(const Hit& hit) {
    const std::string link = "magnet:?xt=urn:btih:" + hit.infoHash +
                             "&amp;dn=" + PercentEncoded(hit.name) + hit.linkTail;
    std::string markup = "<p class=\"m-meta\">\n";
    markup += "<span>添加时间: " + hit.addedTime + "&nbsp;&nbsp;文件数: " + hit.fileCount +
              "&nbsp;&nbsp;\n";
    markup += "文件大小: " + hit.fileSize + "&nbsp;&nbsp;\n";
    markup += "热度: " + hit.popularity + "&nbsp;&nbsp;速度: ";
    markup +=
        "<span style=\"color: green; font-weight:bold;\">" + hit.speed + "</span> &nbsp;&nbsp;\n";
    markup += "<a href=\"" + link + "\" alt=\"下载 " + hit.name + "\">磁力链接</a></span>\n";
    markup += "</p>\n";
    return markup;
}

// The markup of one hit as the site lists it: its heading, then its paragraph.
inline std::string HitMarkup(const Hit& hit) {
    return "<div class=\"item\">\n<h3><a href=\"/h/" + hit.infoHash + "\">" + hit.name +
           "</a></h3>\n" + HitParagraph(hit) + "</div>\n";
}

// The markup of the hits, one after the other.
inline std::string HitsMarkup(const std::vector<Hit>& hits) {
    std::string markup;
    for (const Hit& hit : hits) {
        markup += HitMarkup(hit);
    }
    return markup;
}

// A whole result page around the markup of its list, before percent-decoding.
inline std::string ResultPageAround(const std::string& listMarkup) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
           "<title>搜索结果 - 种子搜索</title>\n</head>\n<body>\n<div class=\"container\">\n" +
           listMarkup +
           "<div class=\"pager\"><a "
           "href=\"/?s=x&p=2\">下一页</a></div>\n</div>\n</body>\n</html>\n";
}

// A whole result page around the hits, before percent-decoding.
inline std::string ResultPage(const std::vector<Hit>& hits) {
    return ResultPageAround(HitsMarkup(hits));
}

}  // namespace varnel::test
