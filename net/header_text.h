#pragma once

// Text operations on HTTP header lines and cookie texts, on GBK text as text/ascii.h reads it:
// blanks are the space 0x20 and the full-width space A1 A1.

#include <string>
#include <string_view>

namespace varnel {

// The text after the first ":" of a header line, blanks trimmed; empty when there is no ":".
std::string HeaderLineValue(std::string_view line);
// Merges the cookies a server set (`received`, items ended by "; ") into `cookies`: received
// items replace old ones of the same name, items whose value is "deleted" go, repeated items go.
// Both arguments lose their blanks; the merged text is written to `cookies` and returned.
std::string MergeCookies(std::string& cookies, std::string& received);
// The items of `text` split at `separator`, rejoined with it, each distinct item kept once.
std::string RemoveDuplicateItems(std::string_view text, std::string_view separator);

}  // namespace varnel
