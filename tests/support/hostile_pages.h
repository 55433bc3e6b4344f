#pragma once

// Result pages that are hard on the result pattern: hits before and after a stretch whose
// paragraph openings start attempts that cannot complete, or complete only far away, across the
// hits after them. Each attempt there runs until the matcher gives up its start position; the
// hits around the stretch must all be found, each as it stands. And a large page of costly real
// hits. UTF-8, as the site sends them, built on the generator of result_page.h.

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/result_page.h"

namespace varnel::test {

// A page and every hit on it, in page order.
struct HostileResultPage {
    std::string html;
    std::vector<Hit> hits;
};

// Three hits, `stretch`, three other hits.
inline HostileResultPage PageAroundStretch(const std::string& stretch) {
    const std::vector<Hit> hits = MakeHits(6);
    const std::vector<Hit> before(hits.begin(), hits.begin() + 3);
    const std::vector<Hit> after(hits.begin() + 3, hits.end());
    return {ResultPageAround(HitsMarkup(before) + stretch + HitsMarkup(after)), hits};
}

// Paragraphs of prose as the other parts of a page hold them, at least `bytes` long.
inline std::string OrdinaryText(std::size_t bytes) {
    std::string text;
    for (int line = 1; text.size() < bytes; ++line) {
        const std::string number = std::to_string(line);
        text +=
            "<p>第" + number + "段 Chapter " + number +
            ": 星河远航的故事, the quick brown fox jumps over the lazy dog, 1080p 中文字幕.</p>\n";
    }
    return text;
}

// A hit whose speed is not in the green span: everything up to its last two lines fits.
inline std::string NearMissMarkup(const Hit& hit) {
    const std::string green = "<span style=\"color: green; font-weight:bold;\">";
    std::string markup = HitMarkup(hit);
    markup.replace(markup.find(green), green.size(), "<span style=\"color: gray;\">");
    return markup;
}

// Openings of a hit's paragraph and nothing after them, at least `bytes` of them: the stretch
// that costs the matcher most per byte, as every 19 bytes start an attempt that runs to its limit.
inline std::string BareOpenings(std::size_t bytes) {
    const std::string opening = "\n<p class=\"m-meta\">";
    std::string stretch;
    stretch.reserve(bytes + opening.size() + 1);
    while (stretch.size() < bytes) {
        stretch += opening;
    }
    return stretch + "\n";
}

// A stray paragraph that opens like a hit and stops after its first line, then 16 MB of text.
inline HostileResultPage StrayParagraphPage() {
    const std::string stray = "<p class=\"m-meta\">\n添加时间: 2024-05-01\n</p>\n";
    return PageAroundStretch(stray + OrdinaryText(16u << 20));
}

// `count` near misses, then 64 KB of the page's other text. A near miss and the hit after it
// make one match, as the pattern's lazy stretches allow, within reach of an attempt: the text
// keeps the hits out of the reach of an attempt of the first step limit, while retries with
// more steps reach them.
inline std::string NearMisses(int count) {
    std::string stretch;
    for (int i = 0; i < count; ++i) {
        stretch += NearMissMarkup(MakeHit(6 + i));
    }
    return stretch + OrdinaryText(64u << 10);
}

// 20,000 near misses, enough to spend every step the page has for retries.
inline HostileResultPage NearMissPage() {
    return PageAroundStretch(NearMisses(20'000));
}

// 200 near misses, whose retries reach the hits after them.
inline HostileResultPage NearMissesWithinReachPage() {
    return PageAroundStretch(NearMisses(200));
}

// The worst page for the result pattern: a megabyte of bare openings between the hits.
inline HostileResultPage WorstHostilePage() {
    return PageAroundStretch(BareOpenings(1u << 20));
}

// A large page of real hits that is costly to match: 20,000 plain hits, 46,000 whose links carry
// a list of trackers, one whose name is 2,500 Chinese characters, then 64,217 plain hits; 63 MiB,
// each hit as its paragraph alone. The hits are made one at a time from their index, so that a
// test need not hold them all.
inline constexpr int kLargePageHits = 130'218;

inline Hit LargePageHit(int index) {
    constexpr int kPlainBefore = 20'000;
    constexpr int kWithTrackers = 46'000;
    constexpr int kTrackers = 7;
    Hit hit = MakeHit(index);
    hit.name = Printf("第%d集", index + 1);
    if (index >= kPlainBefore && index < kPlainBefore + kWithTrackers) {
        for (int tracker = 1; tracker <= kTrackers; ++tracker) {
            hit.linkTail += Printf("&amp;tr=udp://tracker%d.example.net:%d/announce", tracker,
                                   6900 + index % 100);
        }
    } else if (index == kPlainBefore + kWithTrackers) {
        const std::string characters = "流浪地球經典電影精選輯中文字幕體育频道高清";
        hit.name.clear();
        for (std::size_t i = 0; hit.name.size() < 2'500 * 3; i = (i + 3) % characters.size()) {
            hit.name += characters.substr(i, 3);
        }
    }
    return hit;
}

inline std::string LargePageHtml() {
    std::string list;
    list.reserve(66u << 20);
    for (int index = 0; index < kLargePageHits; ++index) {
        list += HitParagraph(LargePageHit(index));
    }
    return ResultPageAround(list);
}

}  // namespace varnel::test
