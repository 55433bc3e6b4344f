#pragma once

// One HTTP or HTTPS request with the system's fixed browser-like headers, optional cookie
// handling of its own, redirect handling and charset detection, over libcurl.

#include <optional>
#include <string>
#include <string_view>

#include "net/request_failure.h"
#include "net/transfer_waiter.h"
#include "net/transport.h"
#include "text/byte_buffer.h"

namespace varnel {

struct TransferScope;

// The agent string sent when the header lines carry no User-Agent line.
inline constexpr std::string_view kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; TOLVA; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";

// The request's verb, with the values callers have always passed.
enum class RequestMethod {
    Get = 0,   // without a body
    Post = 1,  // with `postBytes`
};

// A page request: set the fields, call Perform(), read the body it returns and the fields it
// rewrote. Each Perform() opens and closes its own libcurl handles; nothing survives it except
// the fields and, when `cookies` is absent, the process's shared in-memory cookie store (see
// net/cookie_store.h for its bounds).
//
// The response is the last final answer: its header block alone gives the raw headers, the
// location and the cookies, in the shared store as well as in `cookies`. Interim answers (1xx)
// before it and the trailer fields of a chunked body after it count for nothing. A chunked body
// is whole once its last chunk and the empty line that ends its trailer have arrived, whatever
// becomes of the connection afterwards.
//
// Failures return an empty body; `failure` says why. A request that cannot be made (an address
// longer than libcurl takes, libcurl older than the request needs or not set up as it needs)
// leaves every other field as it was. A transfer that does not end with a whole response (no such
// host, refused, reset or closed early, stalled or out of time, too large, not HTTP, a redirect
// refused, cancelled) sets the outputs as for a response without header lines, with one exception:
// when the connection ended or the time ran out after the final response's header block had arrived
// whole, that block is the response (cookies merged, Location and raw headers reported, a "301
// Moved" repeated) and only its body is dropped. A body is never returned cut short.
//
// Every request ends: the connect limit, the stall limit and one overall limit for the request
// with its redirects and repetitions (see Transport). A body over the cap is no answer, and the
// transfer stops as soon as it passes it, so memory never holds more. Conflicting Content-Length
// lines make the answer no answer. Redirects and repetitions may not move inward (see
// net/address_rules.h). Every libcurl option is checked as it is set: when one cannot be set
// (protocols, redirect protocols, certificate checks, proxy or any other), no request is made.
//
// libcurl's own limits end an answer too, and no HTTP parser of ours goes past them: a header
// line over 100 KB (CURL_MAX_HTTP_HEADER) makes the answer too large; a header block over
// libcurl's total (300 KB in libcurl 7.88) ends it as cut short.
struct PageRequest {
    using Transport = varnel::Transport;

    PageRequest() = default;
    explicit PageRequest(std::string address) : url(std::move(address)) {}

    // Performs the request and returns the body. Automatic redirects (at most 10, never from
    // https to http) unless `noRedirect`; a "HTTP/1.1 301 Moved" answer that reaches this
    // routine is requested again at `location` + the current path and query, at most 10 times.
    ByteBuffer Perform();

    // In: the address, "http://", "https://" or without a scheme (taken as http). Also the
    // Referer when `headers` has none. On the request line its path and query go out as given,
    // except that space, control bytes and bytes of 0x80 and above are percent-encoded.
    std::string url;
    RequestMethod method = RequestMethod::Get;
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
    // User-Agent line in any case gives the agent, its value trimmed of blanks, and goes out as
    // that agent. A line with an empty value goes out empty. A CR or LF that is not part of a
    // "\r\n" is left out on the wire, so no text starts a header line of its own.
    std::string headers;
    // Out: the value of the last header line containing "Location:", else the raw header block.
    std::string location;
    // In: true keeps libcurl from following redirects by itself.
    bool noRedirect = false;
    // In/out: the POST body; replaced by the bytes of `postText` when empty at POST time.
    ByteBuffer postBytes;
    // In: proxy "host:port" (port 80 when none is given) for http:// addresses; https
    // addresses, a redirect to one, and an absent proxy connect directly, whatever the
    // environment says.
    std::optional<std::string> proxy;
    // Out: the last response's status line and header lines, each ended by "\r\n"; empty when
    // the block would be 5000 characters or more, or no response arrived.
    std::string rawHeaders;

    // Out: why the request gave no answer; absent when it gave one.
    std::optional<RequestFailure> failure;
    // Out: the status code of the last response received, a redirect or "301 Moved" that led
    // to a failed request included, whatever became of it; 0 when none.
    int lastStatus = 0;

    // In: true converts a body that declares "charset=utf-8" (in its first bytes, or in the
    // header block) from UTF-8 to GBK. False returns the body as received.
    bool convertUtf8Body = true;
    Transport transport;
    // In: the waiting step, not owned; null blocks the calling thread in poll(2).
    TransferWaiter* waiter = nullptr;

  private:
    std::optional<ByteBuffer> RequestOnce(const std::string& address, TransferScope& scope);
    std::string WithDefaultHeaders(const std::string& address) const;
    ByteBuffer FinishBody(ByteBuffer body) const;
};

// What Perform() takes from a response's header block: `location` becomes the value of the last
// line containing "Location:", else the whole block; `receivedCookies` the name=value part of
// each Set-Cookie line, each followed by "; "; present `cookies` get the received ones merged in.
void ScanResponseHeaders(const std::string& rawHeaders, std::optional<std::string>& cookies,
                         std::string& receivedCookies, std::string& location);

}  // namespace varnel
