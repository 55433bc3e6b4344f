#pragma once

// One HTTP or HTTPS request with the system's fixed browser-like headers, optional cookie
// handling of its own, redirect handling and charset detection, over libcurl.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_buffer.h"

namespace varnel {

// The agent string sent when the header lines carry no User-Agent line.
inline constexpr std::string_view kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; TOLVA; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";

// A page request: set the fields, call Perform(), read the body it returns and the fields it
// rewrote. Each Perform() opens and closes its own libcurl handles; nothing survives it except
// the fields and, when `cookies` is absent, the process's shared in-memory cookie store.
//
// Failures are not reported: a request that cannot be made returns an empty body and leaves
// every field as it was. A transfer that does not end with a whole response (no such host,
// refused, reset or closed early, stalled, not HTTP, too many redirects, a redirect from https
// to http) returns an empty body and sets the outputs as for a response without header lines,
// even when part of the response had arrived: a body is never returned cut short.
struct PageRequest {
    // Limits and trust of the transfer. The defaults are the product's; tests shorten them.
    struct Transport {
        // Time to establish the connection, TLS handshake included.
        std::chrono::milliseconds connectTimeout{60'000};
        // A transfer that moves no byte for this long is given up.
        std::chrono::milliseconds stallLimit{30'000};
        // PEM certificates trusted instead of the system's store; absent: the system's store.
        std::optional<std::string> trustedCertificates;
    };

    PageRequest() = default;
    explicit PageRequest(std::string address) : url(std::move(address)) {}

    // Performs the request and returns the body. Automatic redirects (at most 10, never from
    // https to http) unless `noRedirect`; a "HTTP/1.1 301 Moved" answer that reaches this
    // routine is requested again at `location` + the current path and query, at most 10 times.
    ByteBuffer Perform();

    // In: the address, "http://", "https://" or without a scheme (taken as http). Also the
    // Referer when `headers` has none.
    std::string url;
    // In: 0 = GET without a body; 1 = POST with `postBytes`.
    int method = 0;
    // In: the POST body as text, used when `postBytes` is empty.
    std::string postText;
    // In/out: cookie text, items "name=value" separated by "; ". Present (even empty): sent as a
    // Cookie line when not empty, the shared cookie store neither read nor written, and the
    // cookies the server sets are merged into it. Absent: the shared cookie store is used.
    std::optional<std::string> cookies;
    // Out: the name=value part of each Set-Cookie line, each followed by "; "; without blanks
    // when `cookies` is present.
    std::string receivedCookies;
    // In/out: extra header lines separated by "\r\n", no line break at the end. The default
    // Referer, Accept, Accept-Language, Content-Type and Cookie lines are appended to it. A
    // User-Agent line in any case gives the agent. A CR or LF that is not part of a "\r\n" is
    // left out on the wire, so no text starts a header line of its own.
    std::string headers;
    // Out: the value of the last header line containing "Location:", else the raw header block.
    std::string location;
    // In: true keeps libcurl from following redirects by itself.
    bool noRedirect = false;
    // In/out: the POST body; replaced by the bytes of `postText` when empty at POST time.
    ByteBuffer postBytes;
    // In: proxy "host:port" for http:// addresses; https addresses and an absent proxy connect
    // directly, whatever the environment says.
    std::optional<std::string> proxy;
    // Out: the last response's status line and header lines, each ended by "\r\n"; empty when
    // the block would be 5000 characters or more, or no response arrived.
    std::string rawHeaders;

    // In: true converts a body that declares "charset=utf-8" (in its first bytes, or in the
    // header block) from UTF-8 to GBK. False returns the body as received.
    bool convertUtf8Body = true;
    Transport transport;

  private:
    std::optional<ByteBuffer> RequestOnce(const std::string& address);
    void AppendDefaultHeaders(const std::string& address);
    ByteBuffer FinishBody(ByteBuffer body) const;
};

// What Perform() takes from a response's header block: `location` becomes the value of the last
// line containing "Location:", else the whole block; `receivedCookies` the name=value part of
// each Set-Cookie line, each followed by "; "; present `cookies` get the received ones merged in.
void ScanResponseHeaders(const std::string& rawHeaders, std::optional<std::string>& cookies,
                         std::string& receivedCookies, std::string& location);

}  // namespace varnel
