#pragma once

// One libcurl transfer of a page request (one request, and the redirects libcurl follows by
// itself), driven through a multi handle by the request's TransferWaiter. The stall limit, the
// overall limit, the body cap, conflicting Content-Length lines, the redirect rule and
// cancellation are all checked in its one loop; the connect limit is libcurl's.
// No HTTP is parsed here beyond the status code and the Content-Length lines; libcurl's own
// limits stand as net/page_request.h says.

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "net/address_rules.h"
#include "net/curl_handles.h"
#include "net/request_failure.h"
#include "net/transfer_waiter.h"
#include "net/transport.h"
#include "text/byte_buffer.h"

namespace varnel {

// What the transfers of one request share.
struct TransferScope {
    const Transport& transport;
    TransferWaiter& waiter;
    std::chrono::steady_clock::time_point deadline;
    ConnectionGuard guard;
};

// What one transfer sends, and how the client behaves.
struct TransferRequest {
    // An absolute http:// or https:// address whose path can go on a request line.
    std::string target;
    std::string agent;
    // The header lines as they go on the wire, in order.
    std::vector<std::string> headerLines;
    // The body of a POST; null for a GET.
    const ByteBuffer* postBody = nullptr;
    bool sharedCookies = true;
    bool followRedirects = true;
    long redirectsLeft = 10;
    // "host[:port]" of an HTTP proxy for an http:// target; port 80 when none is given.
    std::optional<std::string> proxy;
};

// The last response received: its header lines (each ended by "\r\n") and its body.
struct Response {
    ByteBuffer body;
    std::string headerBlock;
    bool headerBlockTooLong = false;  // 5000 characters or more: kept as none
    bool headerBlockWhole = false;    // the final response's header block ended
};

struct TransferOutcome {
    Response response;
    std::optional<RequestFailure> failure;
    // The status code of the last status line received; 0 when none arrived.
    int lastStatus = 0;
    // Redirects followed, the one left unfollowed by `continueAt` included.
    long redirects = 0;
    // A proxied transfer stops at a redirect to https, which goes without the proxy: the
    // address to go on at.
    std::optional<std::string> continueAt;
};

class CurlTransfer {
  public:
    CurlTransfer(const TransferRequest& request, TransferScope& scope);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Sets the transfer up. When an option cannot be set, nothing may be sent: the reason.
    std::optional<RequestFailure> Prepare();
    // Runs the prepared transfer to its end.
    TransferOutcome Run();

  private:
    class Callbacks;
    struct ContentLengths {
        std::optional<std::string> value;
        bool conflict = false;
    };
    // Where the header lines libcurl hands on are in the answer to the current request.
    enum class HeaderPart {
        StatusLine,  // the next line begins an answer, interim or final
        Fields,      // the header fields of an answer
        Trailer,     // after the final answer's header block: a chunked body's trailer fields
    };

    template <typename Value>
    bool Set(CURLoption option, Value value) {
        return curl_->easySetopt(easy_.get(), option, value) == CURLE_OK;
    }
    bool SetRequest();
    bool SetPolicy();
    bool SetCallbacks();
    bool AppendHeader(const std::string& line);

    bool TakeHeaderLine(std::string_view line);
    void BeginAnswer(std::string_view statusLine);
    void EndHeaderBlock();
    void NoteSetCookie(std::string_view value);
    void UndoInterimCookies();
    bool TakeContentLength(std::string_view values);
    void KeepHeaderLine(std::string_view line);
    std::string AnsweringHost() const;
    void ReserveBody();

    void Drive();
    void Act(curl_socket_t socket, int events);
    std::chrono::steady_clock::duration LongestSleep() const;
    void NoteUpload();
    std::optional<RequestFailure> FailureOf(CURLcode code) const;
    TransferOutcome Outcome(CURLcode code);

    const TransferRequest& request_;
    TransferScope& scope_;
    // Set by Prepare: libcurl's functions, null when libcurl could not be loaded.
    const curl::Functions* curl_ = nullptr;
    curl::Easy easy_;
    curl::Multi multi_;
    curl::Slist headerList_;
    bool added_ = false;

    Response response_;
    HeaderPart part_ = HeaderPart::StatusLine;
    ContentLengths lengths_;
    int status_ = 0;
    // The host each Set-Cookie line of a final answer would store its cookie under.
    std::vector<std::string> cookieHosts_;
    // libcurl stores the cookies of every answer it reads into the shared store, interim ones
    // too: the store as it was before the current request's interim answers, and whether they
    // set a cookie.
    std::optional<std::vector<std::string>> storeBeforeInterims_;
    bool interimCookieSet_ = false;
    // Why a callback made libcurl stop with a write error (body cap, conflicting lengths).
    std::optional<RequestFailure> writeStopped_;
    // Why a connection was refused before connect().
    std::optional<RequestFailure> refused_;
    // Why the loop stopped the transfer (a time limit, cancellation).
    std::optional<RequestFailure> stopped_;
    bool connectedOnce_ = false;
    std::set<curl_socket_t> watched_;

    // The stall watch: it runs from the moment a request can be sent on a connection.
    bool connected_ = false;
    std::chrono::steady_clock::time_point lastMove_;
    curl_off_t uploaded_ = 0;
    // When libcurl wants to be called without socket activity.
    std::optional<std::chrono::steady_clock::time_point> curlTimer_;
    std::optional<CURLcode> done_;
};

}  // namespace varnel
