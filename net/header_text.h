#pragma once

// Text operations on HTTP header lines, cookie texts and addresses, all on GBK text:
// a byte of 0x80 or more starts a two-byte character and a search never matches from the second
// byte of one; positions are 1-based byte positions; case folding touches the ASCII letters only;
// blanks are the space 0x20 and the full-width space A1 A1.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel {

// Position of the first `needle` in `text` starting at a character boundary at or after `start`,
// or 0 when there is none. An empty text or needle is never found; a start of 0 or less counts
// as 1.
std::size_t FindText(std::string_view text, std::string_view needle, long long start = 1,
                     bool caseSensitive = true);
// Position of the last `needle` in `text` starting at a character boundary, or 0.
std::size_t FindLastText(std::string_view text, std::string_view needle);
bool ContainsText(std::string_view text, std::string_view needle, bool caseSensitive = true);

// `text` with the ASCII letters A to Z lower-cased; two-byte characters are left alone.
std::string LowerAscii(std::string_view text);
// `text` without blanks at either end.
std::string TrimBlanks(std::string_view text);
// `text` without any blank.
std::string RemoveBlanks(std::string_view text);

// The text between the first `left` found from `start` and the first `right` after it, or empty
// when either is missing. Each "#引号" in the markers stands for a double quote.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        long long start = 1, bool caseSensitive = false);
// The text after the first ":" of a header line, blanks trimmed; empty when there is no ":".
std::string HeaderLineValue(std::string_view line);
// Merges the cookies a server set (`received`, items ended by "; ") into `cookies`: received
// items replace old ones of the same name, items whose value is "deleted" go, repeated items go.
// Both arguments lose their blanks; the merged text is written to `cookies` and returned.
std::string MergeCookies(std::string& cookies, std::string& received);
// The items of `text` split at `separator`, rejoined with it, each distinct item kept once.
std::string RemoveDuplicateItems(std::string_view text, std::string_view separator);

}  // namespace varnel
