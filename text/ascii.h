#pragma once

// Plain text operations on GBK text: finding, cutting out, trimming and lower-casing. A byte of
// 0x80 or more starts a two-byte character and a search never matches from the second byte of
// one; positions are 1-based byte positions; case folding touches the ASCII letters only.
//
// The blanks are the space 0x20 and the full-width space A1 A1; a tab or a line break is no
// blank. The ASCII white space (space, tab, line feed, vertical tab, form feed, carriage return)
// is another set, trimmed byte by byte: each of its bytes lies below 0x40, which no two-byte
// character has as its second byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel {

inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\v\f\r";

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool IsAsciiWhiteSpace(char c) {
    return kAsciiWhiteSpace.find(c) != std::string_view::npos;
}

// `c` lower-cased when it is one of the ASCII letters A to Z.
inline char LowerAsciiLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of the first `needle` in `text` starting at a character boundary at or after `start`,
// or 0 when there is none. An empty text or needle is never found; a start of 0 or less counts
// as 1.
std::size_t FindText(std::string_view text, std::string_view needle, long long start = 1,
                     bool caseSensitive = true);
// Position of the last `needle` in `text` starting at a character boundary, or 0.
std::size_t FindLastText(std::string_view text, std::string_view needle);
bool ContainsText(std::string_view text, std::string_view needle, bool caseSensitive = true);

// The text between the first `left` found from `start` and the first `right` after it, or empty
// when either is missing. Each "#引号" in the markers stands for a double quote.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        long long start = 1, bool caseSensitive = false);

// `text` with the ASCII letters A to Z lower-cased; two-byte characters are left alone.
std::string LowerAscii(std::string_view text);

// `text` without blanks at either end.
std::string TrimBlanks(std::string_view text);
// `text` without any blank.
std::string RemoveBlanks(std::string_view text);
// `text` without the bytes of `characters` at either end: ASCII characters below 0x40, so that
// none is the second byte of a two-byte character.
std::string_view TrimmedAscii(std::string_view text, std::string_view characters);
// `text` without ASCII white space at either end.
inline std::string_view TrimmedWhiteSpace(std::string_view text) {
    return TrimmedAscii(text, kAsciiWhiteSpace);
}

}  // namespace varnel
