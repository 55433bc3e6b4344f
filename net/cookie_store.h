#pragma once

// The process's one in-memory cookie store, shared by every request made without a cookie text
// and never written to disk. It is bounded as browsers bound theirs (RFC 6265, section 6.1):
// at most 50 cookies per host, the oldest dropped first; at most 3,000 in all, and once past
// that the oldest go down to 2,700, so that the store is not gone through again for every
// cookie that follows; a cookie whose name and value together pass 4,096 bytes is not kept.
//
// The cookies live in libcurl's cookie engine. Listing them costs libcurl time that grows with
// the square of their number, so the store keeps an estimate of its size per host (each
// Set-Cookie line adds at most one cookie, to its Domain or else to the answering host) and
// lists the engine only when the estimate passes a limit.

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct CookieLimits {
    std::size_t perHost = 50;
    std::size_t total = 3000;
    // Where the whole store is brought back to once it passes `total`.
    std::size_t totalAfterPurge = 2700;
    std::size_t largestNameAndValue = 4096;
};

// One stored cookie as libcurl lists it: a line of the Netscape cookie file (domain, subdomains
// flag, path, secure flag, expiry, name, value, separated by tabs).
struct StoredCookie {
    std::string line;
    std::string host;  // the domain, lower-cased, without a leading "."
    std::string path;
    std::string name;
    std::size_t nameAndValueBytes = 0;
    std::uint64_t age = 0;  // the order in which the store first saw it: smaller is older
};

// The fields of a Netscape cookie-file line; absent when it is not one.
std::optional<StoredCookie> ParseCookieLine(std::string_view line);

// The cookies of `cookies` that a store within `limits` keeps, oldest first.
std::vector<StoredCookie> CookiesWithinLimits(std::vector<StoredCookie> cookies,
                                              const CookieLimits& limits);

// The host a Set-Cookie value (the text after "Set-Cookie:") would store its cookie under: its
// Domain attribute, else `answeringHost`; lower-cased, without a leading ".".
std::string CookieHost(std::string_view setCookieValue, std::string_view answeringHost);

// The shared store's libcurl share handle; null when it could not be made.
CURLSH* SharedCookieStore();
// After a transfer that used the shared store: the hosts of the Set-Cookie lines it received,
// one entry per line. Brings the store back within its limits when it may have passed them.
// One thread at a time.
void NoteCookiesSet(const std::vector<std::string>& hosts);

// Every cookie of the shared store, each a line of the Netscape cookie file; empty when there is
// no store. Costs a listing of the store.
std::vector<std::string> SharedCookieLines();
// Makes the shared store hold exactly `lines`, as SharedCookieLines() gave them. One thread at a
// time.
void RestoreSharedCookies(const std::vector<std::string>& lines);

}  // namespace varnel
