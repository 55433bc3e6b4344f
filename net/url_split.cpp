/*
 * Takes host, port and path out of an address by text search, without a full URL parser. UrlHost
 * does the basic cut; UrlPort reads what follows the colon in its result, and UrlPath uses the
 * host's place to find where the path starts. RequestTarget then makes that path fit for a request
 * line.
 */
#include "net/url_split.h"

#include <climits>
#include <vector>

#include "text/ascii.h"

namespace varnel {
namespace {

std::string LastTwoLabels(const std::string& host) {
    std::vector<std::string> labels;
    std::size_t from = 1;
    for (std::size_t dot; (dot = FindText(host, ".", static_cast<long long>(from))) != 0;) {
        labels.push_back(host.substr(from - 1, dot - from));
        from = dot + 1;
    }
    labels.push_back(host.substr(std::min(from - 1, host.size())));
    if (labels.size() <= 1) {
        return host;
    }
    return labels[labels.size() - 2] + "." + labels.back();
}

// The leading decimal digits of `text` as a number, 0 when there are none; a number too large
// for an int stays at INT_MAX.
int LeadingNumber(std::string_view text) {
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // Capping after each digit keeps the next `value * 10` well inside long long, however many
        // digits follow.
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}

// '%' passes, so an escape already in the address, such as "%20", is not encoded twice.
bool CarriedAsItIs(unsigned char byte) {
    return byte > 0x20 && byte < 0x7F;
}

}  // namespace

std::string UrlHost(std::string_view url, bool mainDomainOnly, bool keepPort) {
    std::string u = LowerAscii(url);
    // The added slash gives TextBetween an end to find when the address stops at the host.
    if (u.empty() || u.back() != '/') {
        u.push_back('/');
    }
    std::string host;
    if (u.starts_with("https://")) {
        host = TextBetween(u, "https://", "/");
    } else {
        if (!ContainsText(u, "http://")) {
            u.insert(0, "http://");
        }
        host = TextBetween(u, "http://", "/");
    }
    if (mainDomainOnly) {
        host = LastTwoLabels(host);
    }
    if (!keepPort) {
        if (const std::size_t colon = FindText(host, ":"); colon != 0) {
            host.resize(colon - 1);
        }
    }
    return host;
}

int UrlPort(std::string_view url) {
    const std::string hostAndPort = UrlHost(url, false, true);
    const std::size_t colon = FindLastText(hostAndPort, ":");
    if (colon == 0) {
        return LowerAscii(url.substr(0, 5)) == "https" ? 443 : 80;
    }
    // `colon` counts from 1, so it is also the offset just past the colon. "host:" gives 0, which
    // ConnectAddress replaces with the scheme's own port.
    return LeadingNumber(std::string_view(hostAndPort).substr(colon));
}

std::string UrlPath(std::string_view url) {
    const std::size_t hostAt = FindText(url, UrlHost(url), 1, false);
    const std::size_t slash = FindText(url, "/", static_cast<long long>(hostAt));
    return slash == 0 ? std::string("/") : std::string(url.substr(slash - 1));
}

std::string RequestTarget(std::string_view path) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string target;
    target.reserve(path.size());
    for (const char c : path) {
        // A signed char of 0x80 or above would be negative and index outside the digit table.
        const auto byte = static_cast<unsigned char>(c);
        if (CarriedAsItIs(byte)) {
            target += c;
        } else {
            target += '%';
            target += kHexDigits[byte >> 4];
            target += kHexDigits[byte & 0x0F];
        }
    }
    return target;
}

}  // namespace varnel
