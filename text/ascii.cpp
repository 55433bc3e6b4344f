/*
 * Searches, cuts, trims and lower-cases GBK text held as plain bytes. A byte of 0x40 or more does
 * not show by itself whether it leads or trails, so the walks start at the first byte and advance
 * by CharLength. The other searches build on FindText and share its 1-based positions, where 0
 * means no match, so 1 is subtracted before a position is used as an index.
 */
#include "text/ascii.h"

#include <algorithm>

namespace varnel {
namespace {

constexpr std::string_view kQuoteMarker = "#\xD2\xFD\xBA\xC5";  // "#引号"

bool IsLeadByte(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

// Length in bytes of the character starting at `i`: a lead byte and the byte after it, when
// there is one.
std::size_t CharLength(std::string_view text, std::size_t i) {
    return IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
}

bool MatchesAt(std::string_view text, std::size_t at, std::string_view needle, bool caseSensitive) {
    // From here on every index below at + needle.size() is in range, including the look at the
    // second byte of a pair.
    if (at + needle.size() > text.size()) {
        return false;
    }
    if (caseSensitive) {
        return text.compare(at, needle.size(), needle) == 0;
    }
    for (std::size_t j = 0; j < needle.size(); ++j) {
        const char n = needle[j];
        const char t = text[at + j];
        if (IsLeadByte(n)) {
            // Both bytes of a two-byte character compare exactly.
            if (t != n || (j + 1 < needle.size() && text[at + j + 1] != needle[j + 1])) {
                return false;
            }
            // Skips the second byte, which may have the value of a letter: folding it would make
            // pairs ending in 0x41 and 0x61 equal, though they are different characters.
            ++j;
        } else if (LowerAsciiLetter(t) != LowerAsciiLetter(n)) {
            return false;
        }
    }
    return true;
}

bool IsBlankAt(std::string_view text, std::size_t i, std::size_t length) {
    // `length` must come from CharLength at `i`; a length of 2 guarantees that text[i + 1] exists.
    return (length == 1 && text[i] == ' ') ||
           (length == 2 && text[i] == '\xA1' && text[i + 1] == '\xA1');
}

std::string ReplaceQuoteMarkers(std::string_view marker) {
    std::string result;
    // `from` is 1-based like FindText's results. For "a#引号b", 7 bytes, the marker is found at 2,
    // "a" and a quote are appended, `from` becomes 7, and the rest from index 6 is "b".
    std::size_t from = 1;
    for (std::size_t found; (found = FindText(marker, kQuoteMarker, from)) != 0;) {
        result.append(marker.substr(from - 1, found - from));
        result.push_back('"');
        from = found + kQuoteMarker.size();
    }
    result.append(marker.substr(std::min(from - 1, marker.size())));
    return result;
}

}  // namespace

std::size_t FindText(std::string_view text, std::string_view needle, long long start,
                     bool caseSensitive) {
    if (text.empty() || needle.empty() || needle.size() > text.size()) {
        return 0;
    }
    const std::size_t first = start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
    // Walks from byte 0 even for a later `start`, so that `i` stays on character boundaries; a
    // `start` inside a pair takes effect at the next character.
    for (std::size_t i = 0; i + needle.size() <= text.size(); i += CharLength(text, i)) {
        if (i >= first && MatchesAt(text, i, needle, caseSensitive)) {
            return i + 1;
        }
    }
    return 0;
}

std::size_t FindLastText(std::string_view text, std::string_view needle) {
    std::size_t last = 0;
    // Resumes one byte after each hit, so overlapping hits count: "aa" in "aaa" is found at 1,
    // then at 2, and 2 is returned.
    for (std::size_t found = FindText(text, needle); found != 0;
         found = FindText(text, needle, static_cast<long long>(found) + 1)) {
        last = found;
    }
    return last;
}

bool ContainsText(std::string_view text, std::string_view needle, bool caseSensitive) {
    return FindText(text, needle, 1, caseSensitive) != 0;
}

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        long long start, bool caseSensitive) {
    const std::string leftMarker = ReplaceQuoteMarkers(left);
    const std::string rightMarker = ReplaceQuoteMarkers(right);
    const std::size_t leftAt = FindText(text, leftMarker, start, caseSensitive);
    if (leftAt == 0) {
        return {};
    }
    // The 1-based position just after the left marker. In "x<a>y" with "<" and ">", leftAt is 2,
    // `from` 3 and rightAt 4, which cuts one byte at index 2. Adjacent markers give an empty
    // result, as a missing one does.
    const std::size_t from = leftAt + leftMarker.size();
    const std::size_t rightAt =
        FindText(text, rightMarker, static_cast<long long>(from), caseSensitive);
    if (rightAt == 0) {
        return {};
    }
    return std::string(text.substr(from - 1, rightAt - from));
}

std::string LowerAscii(std::string_view text) {
    std::string result(text);
    for (std::size_t i = 0; i < result.size(); i += CharLength(result, i)) {
        result[i] = LowerAsciiLetter(result[i]);
    }
    return result;
}

std::string TrimBlanks(std::string_view text) {
    // These starting values make a text of blanks only end with begin >= end, hence empty. For " a
    // b " begin becomes 1 and end 4, so the inner blank stays.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharLength(text, i);
        if (!IsBlankAt(text, i, length)) {
            begin = std::min(begin, i);
            end = i + length;
        }
        i += length;
    }
    return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::string RemoveBlanks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharLength(text, i);
        if (!IsBlankAt(text, i, length)) {
            result.append(text.substr(i, length));
        }
        i += length;
    }
    return result;
}

std::string_view TrimmedAscii(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    // The last position exists because `first` does. The result is a view into `text` and lives no
    // longer than its bytes.
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace varnel
