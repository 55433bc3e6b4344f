#include "net/page_request.h"

#include <algorithm>
#include <vector>

#include "net/curl_transfer.h"
#include "net/header_text.h"
#include "net/url_split.h"
#include "text/ascii.h"
#include "text/charset.h"

namespace varnel {
namespace {

// A "301 Moved" answer is requested again at its new address at most this many times; the
// response to the last repetition is returned as it is, whatever its status.
constexpr int kMaxMovedRepeats = 10;
// Redirects libcurl follows by itself within one request.
constexpr long kMaxAutomaticRedirects = 10;
// The body's charset marker counts only when it starts at a 1-based position below this.
constexpr std::size_t kBodyMarkerLimit = 500;
constexpr std::string_view kUtf8Marker = "charset=utf-8";

// Lines of a header block split at "\r\n"; a stray CR or LF inside a line is dropped so that
// no text can start a header line of its own on the wire.
std::vector<std::string> HeaderLines(std::string_view block) {
    std::vector<std::string> lines;
    std::size_t from = 1;
    while (from <= block.size()) {
        const std::size_t end = FindText(block, "\r\n", static_cast<long long>(from));
        const std::size_t stop = end == 0 ? block.size() + 1 : end;
        std::string line(block.substr(from - 1, stop - from));
        std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
        lines.push_back(std::move(line));
        from = stop + 2;
    }
    return lines;
}

std::string AgentFrom(std::string_view headers) {
    const std::size_t at = FindText(headers, "User-Agent:", 1, false);
    if (at == 0) {
        return std::string(kDefaultAgent);
    }
    const std::size_t end = FindText(headers, "\r\n", static_cast<long long>(at));
    const std::size_t stop = end == 0 ? headers.size() + 1 : end;
    return HeaderLineValue(headers.substr(at - 1, stop - at));
}

// The name of a header line, lower-cased: the text before its first ":", blanks trimmed.
std::string LineName(std::string_view line) {
    return LowerAscii(TrimBlanks(line.substr(0, line.find(':'))));
}

bool HasBlankValue(std::string_view line) {
    const std::size_t colon = line.find(':');
    return colon != std::string_view::npos &&
           line.find_first_not_of(" \t", colon + 1) == std::string_view::npos;
}

// The caller's header block as libcurl is to send it. The agent goes out through libcurl, so a
// User-Agent line that gave one is left to it; a line with an empty value is written "Name;",
// which libcurl sends as "Name:" where it would drop "Name:".
std::vector<std::string> WireLines(std::string_view block, bool agentGiven) {
    std::vector<std::string> lines;
    for (std::string& line : HeaderLines(block)) {
        if (line.empty() || (agentGiven && LineName(line) == "user-agent")) {
            continue;
        }
        if (HasBlankValue(line)) {
            line.resize(line.find(':'));
            line += ';';
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool IsSecure(std::string_view address) {
    return LowerAscii(address.substr(0, 5)) == "https";
}

bool IsHostName(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    });
}

// The address libcurl connects to: host and port as the address splitting gives them, and the
// path and query as they go on the request line. Absent when the host or port cannot be
// reached at all.
std::optional<std::string> ConnectAddress(const std::string& address, bool secure) {
    const std::string host = UrlHost(address);
    int port = UrlPort(address);
    if (port == 0) {
        port = secure ? 443 : 80;  // 0 asks for the scheme's own port
    }
    if (!IsHostName(host) || port > 65535) {
        return std::nullopt;
    }
    std::string connectTo = secure ? "https://" : "http://";
    connectTo += host;
    if (port != (secure ? 443 : 80)) {
        connectTo += ':';
        connectTo += std::to_string(port);
    }
    connectTo += RequestTarget(UrlPath(address));
    return connectTo;
}

bool IsMovedPermanently(std::string_view rawHeaders) {
    return TextBetween(rawHeaders, "HTTP/1.1 ", " Moved") == "301";
}

bool DeclaresUtf8(const ByteBuffer& body, std::string_view rawHeaders) {
    const std::size_t scan = std::min(body.size(), kBodyMarkerLimit - 1 + kUtf8Marker.size() - 1);
    const auto head = body.begin() + static_cast<std::ptrdiff_t>(scan);
    const bool inBody =
        std::search(body.begin(), head, kUtf8Marker.begin(), kUtf8Marker.end()) != head;
    return inBody || ContainsText(rawHeaders, kUtf8Marker);
}

// What a response leaves of itself: all of it after a whole transfer; after one that ended
// once the final header block had arrived whole, that block without the body; else nothing.
Response KeptResponse(TransferOutcome outcome) {
    if (!outcome.failure) {
        return std::move(outcome.response);
    }
    const bool headerOnly =
        outcome.response.headerBlockWhole && (outcome.failure == RequestFailure::CutShort ||
                                              outcome.failure == RequestFailure::NoAnswerInTime);
    Response kept;
    if (headerOnly) {
        kept.headerBlock = std::move(outcome.response.headerBlock);
        kept.headerBlockTooLong = outcome.response.headerBlockTooLong;
    }
    return kept;
}

// The direct transfer that takes over a proxied one at its redirect to https, as libcurl would
// have followed it: a POST becomes a GET after 301, 302 and 303, and the caller's Cookie and
// Authorization lines do not go to another scheme.
TransferRequest HandOver(const TransferRequest& proxied, const TransferOutcome& outcome) {
    TransferRequest direct = proxied;
    direct.target = *outcome.continueAt;
    direct.proxy.reset();
    direct.redirectsLeft = std::max(0L, proxied.redirectsLeft - outcome.redirects);
    if (outcome.lastStatus == 301 || outcome.lastStatus == 302 || outcome.lastStatus == 303) {
        direct.postBody = nullptr;
    }
    std::erase_if(direct.headerLines, [](const std::string& line) {
        const std::string name = LineName(line.substr(0, line.find(';')));
        return name == "cookie" || name == "authorization";
    });
    return direct;
}

// Whether the caller abandoned the request while the last transfer was being read, so that no
// further transfer may start.
bool Abandoned(TransferScope& scope) {
    return scope.waiter.Wait(std::chrono::milliseconds(0)).abandon;
}

// Runs a prepared transfer, and the direct one that takes over from it when it stops at a
// redirect to https.
TransferOutcome RunWithHandOver(CurlTransfer& transfer, const TransferRequest& request,
                                TransferScope& scope) {
    TransferOutcome outcome = transfer.Run();
    if (!outcome.continueAt) {
        return outcome;
    }
    if (Abandoned(scope)) {
        TransferOutcome cancelled;
        cancelled.failure = RequestFailure::Cancelled;
        return cancelled;
    }
    const TransferRequest direct = HandOver(request, outcome);
    CurlTransfer next(direct, scope);
    if (const std::optional<RequestFailure> failure = next.Prepare()) {
        TransferOutcome failed;
        failed.failure = failure;
        return failed;
    }
    return next.Run();
}

}  // namespace

ByteBuffer PageRequest::Perform() {
    PollWaiter blocking;
    TransferScope scope{transport, waiter != nullptr ? *waiter : blocking,
                        std::chrono::steady_clock::now() + transport.overallLimit,
                        ConnectionGuard(transport.zoneOf)};
    failure.reset();
    lastStatus = 0;
    std::string address = url;
    for (int repeats = 0;; ++repeats) {
        std::optional<ByteBuffer> body = RequestOnce(address, scope);
        if (!body) {
            return {};
        }
        if (repeats == kMaxMovedRepeats || !IsMovedPermanently(rawHeaders)) {
            return FinishBody(std::move(*body));
        }
        if (Abandoned(scope)) {
            failure = RequestFailure::Cancelled;
            return {};
        }
        address = location + UrlPath(address);
        location.clear();
    }
}

std::optional<ByteBuffer> PageRequest::RequestOnce(const std::string& address,
                                                   TransferScope& scope) {
    const bool secure = IsSecure(address);
    const std::optional<std::string> target = ConnectAddress(address, secure);
    const std::string block = WithDefaultHeaders(address);
    const bool post = method == RequestMethod::Post;
    const ByteBuffer body = post && postBytes.empty() ? ToBytes(postText) : postBytes;

    TransferRequest request;
    request.target = target.value_or("");
    request.agent = AgentFrom(headers);
    request.headerLines = WireLines(block, !request.agent.empty());
    request.postBody = post ? &body : nullptr;
    request.sharedCookies = !cookies.has_value();
    request.followRedirects = !noRedirect;
    request.redirectsLeft = kMaxAutomaticRedirects;
    if (!secure) {
        request.proxy = proxy;
    }
    CurlTransfer transfer(request, scope);
    if (target) {
        if (const std::optional<RequestFailure> cannot = transfer.Prepare()) {
            failure = cannot;  // nothing was sent, and nothing else is touched
            return std::nullopt;
        }
    }
    headers = block;
    if (post) {
        postBytes = body;
    }

    TransferOutcome outcome;
    outcome.failure = RequestFailure::BadAddress;
    if (target) {
        outcome = RunWithHandOver(transfer, request, scope);
    }
    failure = outcome.failure;
    if (outcome.lastStatus != 0) {
        lastStatus = outcome.lastStatus;  // else the answer that led here stays the last one
    }
    Response response = KeptResponse(std::move(outcome));
    rawHeaders = response.headerBlockTooLong ? std::string() : std::move(response.headerBlock);
    ScanResponseHeaders(rawHeaders, cookies, receivedCookies, location);
    return std::move(response.body);
}

std::string PageRequest::WithDefaultHeaders(const std::string& address) const {
    std::string block = headers;
    if (!ContainsText(block, "Referer:")) {
        block += block.empty() ? "Referer: " + address : "\r\nReferer: " + address;
    }
    if (!ContainsText(block, "Accept:")) {
        block += "\r\nAccept: */*";
    }
    if (!ContainsText(block, "Accept-Language:")) {
        block += "\r\nAccept-Language: zh-cn";
    }
    if (!ContainsText(block, "Content-Type:")) {
        block += "\r\nContent-Type: application/x-www-form-urlencoded";
    }
    if (cookies && !cookies->empty()) {
        block += "\r\nCookie: " + *cookies;
    }
    return block;
}

void ScanResponseHeaders(const std::string& rawHeaders, std::optional<std::string>& cookies,
                         std::string& receivedCookies, std::string& location) {
    receivedCookies.clear();
    location.clear();
    for (const std::string& line : HeaderLines(rawHeaders)) {
        if (ContainsText(line, "Location:")) {
            location = HeaderLineValue(line);
        }
        if (ContainsText(line, "Set-Cookie")) {
            receivedCookies += TrimBlanks(TextBetween(line, "Set-Cookie:", ";")) + "; ";
        }
    }
    if (cookies) {
        MergeCookies(*cookies, receivedCookies);
    }
    if (location.empty()) {
        location = rawHeaders;
    }
}

ByteBuffer PageRequest::FinishBody(ByteBuffer body) const {
    if (convertUtf8Body && DeclaresUtf8(body, rawHeaders)) {
        return Utf8BytesToGbk(body);
    }
    return body;
}

}  // namespace varnel
