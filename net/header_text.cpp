/*
 * Splits header and cookie text into items and joins them again. FindText positions count from 1,
 * with 0 for no match, hence the `- 1` in the substr calls. MergeCookies settles which items stay
 * and leaves repeats to RemoveDuplicateItems; both split through SplitItems.
 */
#include "net/header_text.h"

#include <algorithm>
#include <vector>

#include "text/ascii.h"

namespace varnel {
namespace {

// Items of `text` as RemoveDuplicateItems splits them: every separator ends an item, and what
// follows the last one is an item only when it is not empty.
std::vector<std::string> SplitItems(std::string_view text, std::string_view separator) {
    std::vector<std::string> items;
    std::size_t from = 1;
    for (std::size_t found; (found = FindText(text, separator, from)) != 0;) {
        items.emplace_back(text.substr(from - 1, found - from));
        from = found + separator.size();
    }
    // With "a;b" split at ";", `from` is 3 here and "b" is still to be taken; with "a;b;" it is 5,
    // past the end, so no empty item follows.
    if (from - 1 < text.size()) {
        items.emplace_back(text.substr(from - 1));
    }
    return items;
}

std::string CookieName(std::string_view item) {
    const std::size_t equals = FindText(item, "=");
    return TrimBlanks(equals == 0 ? item : item.substr(0, equals - 1));
}

bool HasCookieNamed(const std::vector<std::string>& items, const std::string& name) {
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& item) { return CookieName(item) == name; });
}

}  // namespace

std::string HeaderLineValue(std::string_view line) {
    const std::size_t colon = FindText(line, ":");
    return colon == 0 ? std::string() : TrimBlanks(line.substr(colon));
}

std::string MergeCookies(std::string& cookies, std::string& received) {
    cookies = RemoveBlanks(cookies);
    received = RemoveBlanks(received);
    const std::vector<std::string> oldItems = SplitItems(cookies, ";");
    std::vector<std::string> merged = SplitItems(received, ";");
    // Received items come first, and their "=deleted" entries stay until the old items have been
    // checked, so a deletion takes the old cookie with it: "a=1; b=2" and "a=deleted; c=3" give
    // "c=3; b=2".
    for (const std::string& item : oldItems) {
        if (!HasCookieNamed(merged, CookieName(item))) {
            merged.push_back(item);
        }
    }
    std::string text;
    for (const std::string& item : merged) {
        if (!std::string_view(item).ends_with("=deleted")) {
            text += item + "; ";
        }
    }
    if (!text.empty()) {
        text.resize(text.size() - 2);
    }
    cookies = RemoveDuplicateItems(text, "; ");
    return cookies;
}

std::string RemoveDuplicateItems(std::string_view text, std::string_view separator) {
    std::vector<std::string> kept;
    std::string result;
    for (std::string& item : SplitItems(text, separator)) {
        if (std::find(kept.begin(), kept.end(), item) == kept.end()) {
            result += item;
            result += separator;
            kept.push_back(std::move(item));
        }
    }
    // Drops the last separator; the min keeps the unsigned size from wrapping when there were no
    // items.
    result.resize(result.size() - std::min(result.size(), separator.size()));
    return result;
}

}  // namespace varnel
