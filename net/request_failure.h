#pragma once

// Why a page request gave no answer. The request still returns what the failure handling
// promises (an empty body); this says why, for the caller to tell the user.

namespace varnel {

enum class RequestFailure {
    BadAddress,       // the address names no host or port that can be connected to
    NameNotFound,     // the host name does not resolve
    Refused,          // the server refused the connection
    ConnectTimeout,   // no connection (TLS handshake included) within the connect limit
    NoAnswerInTime,   // nothing moved for the stall limit, or the overall limit ran out
    TlsRefused,       // the TLS handshake failed: certificate not trusted, wrong host, ...
    TooLarge,         // the answer passed the body cap or libcurl's header limits
    NotHttp,          // the answer is no well-formed HTTP/1.x response
    CutShort,         // the connection ended before the response did
    RedirectRefused,  // a redirect inward, from https to http, or too many of them
    Cancelled,        // the caller's waiter abandoned the transfer
    ClientFailed,     // libcurl could not be set up as the request needs; nothing was sent
    ClientTooOld,     // the libcurl found is older than the request needs; nothing was sent
};

}  // namespace varnel
