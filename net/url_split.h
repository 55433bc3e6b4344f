#pragma once

// Taking an address apart for a page request. Addresses begin "http://" or "https://", or have
// no scheme and count as http. No validation: whatever stands between the markers is taken, and
// nothing fails.

#include <string>
#include <string_view>

namespace varnel {

// The host, lower-cased. `mainDomainOnly` keeps its last two labels; `keepPort` keeps ":port".
std::string UrlHost(std::string_view url, bool mainDomainOnly = false, bool keepPort = false);
// The explicit port, else 443 when the address begins "https" (in any case), else 80.
int UrlPort(std::string_view url);
// Everything from the first "/" after the host, case unchanged; "/" when there is none.
std::string UrlPath(std::string_view url);
// A path and query as a request line carries them: as given, except that the bytes it cannot
// carry (space, control bytes, bytes of 0x80 and above) are percent-encoded, upper-case digits.
std::string RequestTarget(std::string_view path);

}  // namespace varnel
