/*
 * Carries out one HTTP request through libcurl's socket-action interface and reduces what happened
 * to a TransferOutcome. Prepare fills the easy and multi handles and has to succeed before Run,
 * which joins the two and loops in Drive. Inside Act libcurl calls back into Callbacks, which feed
 * header lines and body bytes into response_ and keep the watched sockets, the timer and the stall
 * clock lastMove_ up to date. Early stops are recorded in stopped_, writeStopped_ or refused_, and
 * Outcome weighs these against libcurl's own result code.
 */
#include "net/curl_transfer.h"

#include <sys/socket.h>

#include <algorithm>
#include <string_view>

#include "net/cookie_store.h"
#include "net/url_split.h"
#include "text/ascii.h"

namespace varnel {
namespace {

using Clock = std::chrono::steady_clock;

// The raw header block is kept only when it is shorter than this.
constexpr std::size_t kHeaderBlockLimit = 5000;

// Turns the "\r\n" that closes a header block into an empty line, which is how TakeHeaderLine
// recognises the end.
std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// The status code of a status line "HTTP/x.y nnn reason"; 0 when it has none.
int StatusCode(std::string_view line) {
    const std::size_t space = line.find(' ');
    // Three characters must follow the space: "HTTP/1.1 200" has its space at 8 and 12 characters,
    // just enough, while "HTTP/1.1 20" gives 0.
    if (space == std::string_view::npos || line.size() < space + 4) {
        return 0;
    }
    int code = 0;
    for (const char c : line.substr(space + 1, 3)) {
        if (!IsDigit(c)) {
            return 0;
        }
        code = code * 10 + (c - '0');
    }
    return code;
}

bool IsInterim(int status) {
    return status >= 100 && status < 200;
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The value of a header line named `name` (without regard to case), untrimmed; absent when the
// line has another name.
std::optional<std::string_view> ValueOfLine(std::string_view line, std::string_view name) {
    // The size test comes first so that the index of the colon lies within the line. Only the line
    // is lowered, so `name` must be passed in lower case.
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        LowerAscii(line.substr(0, name.size())) != name) {
        return std::nullopt;
    }
    return line.substr(name.size() + 1);
}

int CurlEvents(const ReadySocket& ready) {
    return (ready.readable ? CURL_CSELECT_IN : 0) | (ready.writable ? CURL_CSELECT_OUT : 0) |
           (ready.failed ? CURL_CSELECT_ERR : 0);
}

// CURL_POLL_REMOVE must not get here, as it would become a read watch; OnSocket handles it
// beforehand.
SocketWatch WatchFor(int what) {
    switch (what) {
        case CURL_POLL_OUT:
            return SocketWatch::Write;
        case CURL_POLL_INOUT:
            return SocketWatch::ReadWrite;
        default:
            return SocketWatch::Read;
    }
}

}  // namespace

// libcurl's callbacks, each handed the transfer as its user data.
class CurlTransfer::Callbacks {
  public:
    // Returning a count other than the one offered makes libcurl end the transfer with
    // CURLE_WRITE_ERROR; Outcome then takes the reason from writeStopped_.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        const bool keepGoing = static_cast<CurlTransfer*>(self)->TakeHeaderLine(
            WithoutLineEnd(std::string_view(data, size * count)));
        return keepGoing ? size * count : 0;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto& transfer = *static_cast<CurlTransfer*>(self);
        ByteBuffer& body = transfer.response_.body;
        // Compares with the room left instead of adding, so nothing overflows; the subtraction
        // cannot wrap because this test keeps the body within the cap. With a cap of 100 and 90
        // bytes held, 10 more are taken and 11 stop the transfer.
        if (size * count > transfer.scope_.transport.bodyCap - body.size()) {
            transfer.writeStopped_ = RequestFailure::TooLarge;
            return 0;
        }
        body.insert(body.end(), data, data + size * count);
        transfer.lastMove_ = Clock::now();
        return size * count;
    }

    // Judges every address before it is connected to.
    static curl_socket_t OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
        auto& transfer = *static_cast<CurlTransfer*>(self);
        if (const std::optional<IpAddress> ip = IpAddress::Of(address->addr)) {
            ConnectionGuard& guard = transfer.scope_.guard;
            const bool first = !guard.HasOrigin();
            const ConnectionGuard::Verdict verdict = guard.Judge(*ip);
            if (verdict != ConnectionGuard::Verdict::Allowed) {
                // An unspecified address counts as a bad address only while the guard has no
                // origin, which is why `first` is read before Judge runs. The guard belongs to the
                // scope, so its state carries over between the transfers of one request.
                transfer.refused_ = first && verdict == ConnectionGuard::Verdict::Unspecified
                                        ? RequestFailure::BadAddress
                                        : RequestFailure::RedirectRefused;
                // libcurl may still succeed with another address of the host. Outcome therefore
                // looks at refused_ only when the transfer ends with CURLE_COULDNT_CONNECT.
                return CURL_SOCKET_BAD;
            }
        }
        transfer.connected_ = false;  // a new connection: the connect limit applies until it is up
        return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // A request is about to go out on an established connection.
    static int OnRequestReady(void* self, char*, char*, int, int) {
        // Runs for each request of a redirect chain, on new and reused connections alike. The
        // previous final answer left part_ at Trailer, where TakeHeaderLine ignores what it gets,
        // so without the reset to StatusLine the next answer's headers would be lost.
        auto& transfer = *static_cast<CurlTransfer*>(self);
        transfer.connected_ = true;
        transfer.connectedOnce_ = true;
        transfer.lastMove_ = Clock::now();
        transfer.response_ = Response{};
        transfer.part_ = HeaderPart::StatusLine;
        return CURL_PREREQFUNC_OK;
    }

    // libcurl calls this again when the direction it waits for changes; watched_ is a set, so the
    // socket still has one entry. The destructor uses that set to withdraw the watches that are
    // left.
    static int OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        auto& transfer = *static_cast<CurlTransfer*>(self);
        if (what == CURL_POLL_REMOVE) {
            transfer.scope_.waiter.Forget(socket);
            transfer.watched_.erase(socket);
        } else {
            transfer.scope_.waiter.Watch(socket, WatchFor(what));
            transfer.watched_.insert(socket);
        }
        return 0;
    }

    // Only notes the time, since libcurl must not be re-entered from its own callback; Drive makes
    // the call once the time has come. A negative timeout cancels the timer, and 0 means it is due
    // at once.
    static int OnTimer(CURLM*, long timeoutMs, void* self) {
        auto& transfer = *static_cast<CurlTransfer*>(self);
        if (timeoutMs < 0) {
            transfer.curlTimer_.reset();
        } else {
            transfer.curlTimer_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
        }
        return 0;
    }
};

// Both arguments are kept as references, so the request and the scope must outlive the transfer.
CurlTransfer::CurlTransfer(const TransferRequest& request, TransferScope& scope)
    : request_(request), scope_(scope) {}

CurlTransfer::~CurlTransfer() {
    // libcurl wants the easy handle taken out of the multi handle before either is cleaned up. The
    // resets are written out because members die in reverse order of declaration: headerList_ and
    // watched_ would go before the handles, though libcurl still points to the list and may call
    // OnSocket, which changes watched_, while it closes connections.
    if (added_) {
        curl_->multiRemoveHandle(multi_.get(), easy_.get());
    }
    easy_.reset();
    multi_.reset();  // closes the connections
    for (const curl_socket_t socket : watched_) {
        scope_.waiter.Forget(socket);
    }
}

std::optional<RequestFailure> CurlTransfer::Prepare() {
    // Comes first because Set, AppendHeader and the destructor's removal call through curl_. When
    // it is null no handle exists and added_ is still false, so the destructor does not touch it.
    curl_ = curl::Library();
    if (curl_ == nullptr) {
        return curl::LibraryTooOld() ? RequestFailure::ClientTooOld : RequestFailure::ClientFailed;
    }
    easy_.reset(curl_->easyInit());
    multi_.reset(curl_->multiInit());
    if (!easy_ || !multi_ || (request_.sharedCookies && SharedCookieStore() == nullptr)) {
        return RequestFailure::ClientFailed;
    }
    if (!Set(CURLOPT_URL, request_.target.c_str())) {
        return RequestFailure::BadAddress;  // longer than libcurl takes
    }
    if (!SetRequest() || !SetPolicy() || !SetCallbacks()) {
        return RequestFailure::ClientFailed;
    }
    return std::nullopt;
}

// What goes on the wire: verb, agent, header lines, body.
bool CurlTransfer::SetRequest() {
    // CURLOPT_PATH_AS_IS sends a path such as "/a/../b" as written, where libcurl would otherwise
    // shorten it to "/b".
    bool ok = Set(CURLOPT_PATH_AS_IS, 1L) &&
              Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) &&
              Set(CURLOPT_USERAGENT, request_.agent.c_str());
    for (const std::string& line : request_.headerLines) {
        ok = ok && AppendHeader(line);
    }
    // The list is handed over after its last line was added. libcurl keeps the pointer without
    // copying the lines, so headerList_ has to last as long as the transfer.
    ok = ok && AppendHeader("Expect:") &&  // libcurl's own Expect line stays off the wire
         Set(CURLOPT_HTTPHEADER, headerList_.get());
    if (request_.postBody == nullptr) {
        return ok && Set(CURLOPT_HTTPGET, 1L);
    }
    // An empty buffer may have a null data(), and with null CURLOPT_POSTFIELDS libcurl would ask
    // its read callback for the body. The array gives it a pointer that is not null. The body is
    // not copied either, so postBody must stay unchanged until the transfer ends.
    static constexpr char kNoBytes[] = "";
    const ByteBuffer& body = *request_.postBody;
    return ok && Set(CURLOPT_POST, 1L) &&
           Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) &&
           Set(CURLOPT_POSTFIELDS,
               body.empty() ? kNoBytes : reinterpret_cast<const char*>(body.data()));
}

// How the client behaves: protocols, trust, proxy, cookie store, redirects, limits.
bool CurlTransfer::SetPolicy() {
    const bool secure = request_.target.starts_with("https:");
    // An https target may not be redirected down to http. Through a proxy only http is followed: a
    // redirect to https then ends with CURLE_UNSUPPORTED_PROTOCOL, from which Outcome makes
    // continueAt. A direct http target may go to either.
    const char* redirectProtocols = secure ? "https" : request_.proxy ? "http" : "http,https";
    // CURLOPT_PROXYPORT counts only when the proxy string names no port. CURLOPT_MAXFILESIZE_LARGE
    // turns down a body whose announced length is over the cap before it is read; OnBody counts
    // the bytes of those that announce none.
    bool ok = Set(CURLOPT_PROTOCOLS_STR, "http,https") &&
              Set(CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols) &&
              Set(CURLOPT_SSL_VERIFYPEER, 1L) && Set(CURLOPT_SSL_VERIFYHOST, 2L) &&
              // An empty proxy also keeps libcurl from taking one from the environment.
              Set(CURLOPT_PROXY, request_.proxy ? request_.proxy->c_str() : "") &&
              Set(CURLOPT_PROXYPORT, 80L) && Set(CURLOPT_NOSIGNAL, 1L) &&
              Set(CURLOPT_FOLLOWLOCATION, request_.followRedirects ? 1L : 0L) &&
              Set(CURLOPT_MAXREDIRS, request_.redirectsLeft) &&
              Set(CURLOPT_CONNECTTIMEOUT_MS,
                  static_cast<long>(scope_.transport.connectTimeout.count())) &&
              Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(scope_.transport.bodyCap));
    if (request_.sharedCookies) {
        ok = ok && Set(CURLOPT_SHARE, SharedCookieStore()) &&
             Set(CURLOPT_COOKIEFILE, "");  // the cookie engine on, reading no file
    }
    if (const std::optional<std::string>& trusted = scope_.transport.trustedCertificates) {
        // CURL_BLOB_COPY has libcurl copy the certificates during the call, so this local blob may
        // go out of scope afterwards. The cast is there because the blob's data field is not
        // const.
        curl_blob blob{const_cast<char*>(trusted->data()), trusted->size(), CURL_BLOB_COPY};
        ok = ok && Set(CURLOPT_CAINFO_BLOB, &blob);
    }
    return ok;
}

// libcurl holds `this` as user data for the life of both handles, so the object must stay at its
// address; the deleted copy operations also rule out a move.
bool CurlTransfer::SetCallbacks() {
    return Set(CURLOPT_HEADERFUNCTION, &Callbacks::OnHeader) && Set(CURLOPT_HEADERDATA, this) &&
           Set(CURLOPT_WRITEFUNCTION, &Callbacks::OnBody) && Set(CURLOPT_WRITEDATA, this) &&
           Set(CURLOPT_OPENSOCKETFUNCTION, &Callbacks::OnOpenSocket) &&
           Set(CURLOPT_OPENSOCKETDATA, this) &&
           Set(CURLOPT_PREREQFUNCTION, &Callbacks::OnRequestReady) &&
           Set(CURLOPT_PREREQDATA, this) &&
           curl_->multiSetopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, &Callbacks::OnSocket) ==
               CURLM_OK &&
           curl_->multiSetopt(multi_.get(), CURLMOPT_SOCKETDATA, this) == CURLM_OK &&
           curl_->multiSetopt(multi_.get(), CURLMOPT_TIMERFUNCTION, &Callbacks::OnTimer) ==
               CURLM_OK &&
           curl_->multiSetopt(multi_.get(), CURLMOPT_TIMERDATA, this) == CURLM_OK;
}

bool CurlTransfer::AppendHeader(const std::string& line) {
    // On failure the old list is untouched and headerList_ still owns it. With no list yet,
    // libcurl starts one.
    curl_slist* longer = curl_->slistAppend(headerList_.get(), line.c_str());
    if (longer == nullptr) {
        return false;
    }
    // After the first line `longer` is the same head that headerList_ already holds. Without the
    // release, reset would free the very list it has just taken over.
    static_cast<void>(headerList_.release());
    headerList_.reset(longer);
    return true;
}

TransferOutcome CurlTransfer::Run() {
    if (curl_->multiAddHandle(multi_.get(), easy_.get()) != CURLM_OK) {
        TransferOutcome outcome;
        outcome.failure = RequestFailure::ClientFailed;
        return outcome;
    }
    added_ = true;
    Drive();
    // done_ is empty when Drive stopped the transfer itself. The substitute code does not decide
    // the failure then, because Outcome looks at stopped_ first.
    return Outcome(done_.value_or(CURLE_ABORTED_BY_CALLBACK));
}

// The one loop: wait, let libcurl act on what happened, check the limits, until libcurl is done
// or the transfer is stopped.
void CurlTransfer::Drive() {
    // Starts the transfer: there is no socket to wait for yet, and this call lets libcurl open one
    // and set its timer through the callbacks.
    Act(CURL_SOCKET_TIMEOUT, 0);
    while (!done_ && !stopped_) {
        const Clock::time_point now = Clock::now();
        // The stall limit applies only while connected_ is set; during connecting libcurl's own
        // connect limit runs, and the deadline covers both.
        if (now >= scope_.deadline ||
            (connected_ && now - lastMove_ >= scope_.transport.stallLimit)) {
            stopped_ = RequestFailure::NoAnswerInTime;
            break;
        }
        // Rounded up because rounding down would turn 0.4 ms left into a wait of 0, and the loop
        // would spin until the limit was reached.
        const WaitResult woken =
            scope_.waiter.Wait(std::chrono::ceil<std::chrono::milliseconds>(LongestSleep()));
        if (woken.abandon) {
            stopped_ = RequestFailure::Cancelled;
            break;
        }
        for (const ReadySocket& ready : woken.ready) {
            if (ready.readable && connected_) {
                lastMove_ = Clock::now();  // bytes arrived, whether libcurl passes them on yet
            }
            Act(static_cast<curl_socket_t>(ready.socket), CurlEvents(ready));
        }
        // A wait without ready sockets is treated as a timeout. The second test is for busy
        // sockets, which could otherwise keep libcurl's timer from being served.
        if (woken.ready.empty() || (curlTimer_ && Clock::now() >= *curlTimer_)) {
            // Cleared before the call, since OnTimer may set a new time during it and a later
            // reset would throw that one away.
            curlTimer_.reset();
            Act(CURL_SOCKET_TIMEOUT, 0);
        }
        NoteUpload();
    }
}

void CurlTransfer::Act(curl_socket_t socket, int events) {
    int running = 0;
    // A failure of the multi handle may leave no message to read, so the result is set by hand;
    // FailureOf turns it into ClientFailed.
    if (curl_->multiSocketAction(multi_.get(), socket, events, &running) != CURLM_OK) {
        done_ = CURLE_FAILED_INIT;
        return;
    }
    int queued = 0;
    // Reads the queue until it is empty and copies the result out at once, as libcurl's message
    // does not outlive the handle's next calls.
    while (const CURLMsg* message = curl_->multiInfoRead(multi_.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) {
            done_ = message->data.result;
        }
    }
}

// Until libcurl's timer, the stall limit or the overall limit, whichever comes first.
Clock::duration CurlTransfer::LongestSleep() const {
    const Clock::time_point now = Clock::now();
    Clock::time_point until = scope_.deadline;
    if (connected_) {
        until = std::min(until, lastMove_ + scope_.transport.stallLimit);
    }
    if (curlTimer_) {
        until = std::min(until, *curlTimer_);
    }
    // A timer of 0 ms already lies in the past here, so the difference is negative and zero is
    // returned instead.
    return std::max(until - now, Clock::duration::zero());
}

// Sending makes no socket readable, so a long upload would look like a stall. The byte counter is
// compared after each round of Drive, and a change in either direction counts as movement.
void CurlTransfer::NoteUpload() {
    curl_off_t uploaded = 0;
    if (curl_->easyGetinfo(easy_.get(), CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK &&
        uploaded != uploaded_) {
        uploaded_ = uploaded;
        lastMove_ = Clock::now();
    }
}

// part_ decides what a line means. A status line first resets the state and then runs on through
// the checks below, so it is also the first line of the kept block; the closing empty line is not
// kept. Returning false makes OnHeader stop the transfer.
bool CurlTransfer::TakeHeaderLine(std::string_view line) {
    lastMove_ = Clock::now();
    switch (part_) {
        case HeaderPart::Trailer:
            return true;  // no part of the answer's header block
        case HeaderPart::StatusLine:
            BeginAnswer(line);
            break;
        case HeaderPart::Fields:
            break;
    }
    if (line.empty()) {
        EndHeaderBlock();
        return true;
    }
    if (const std::optional<std::string_view> cookie = ValueOfLine(line, "set-cookie")) {
        NoteSetCookie(*cookie);
    }
    if (const std::optional<std::string_view> length = ValueOfLine(line, "content-length")) {
        if (!TakeContentLength(*length)) {
            writeStopped_ = RequestFailure::NotHttp;  // RFC 9112, section 6.3: no reliable length
            return false;
        }
    }
    KeepHeaderLine(line);
    return true;
}

// A new answer begins (after a redirect or an interim answer): only the last one counts.
void CurlTransfer::BeginAnswer(std::string_view statusLine) {
    response_ = Response{};
    lengths_ = ContentLengths{};
    status_ = StatusCode(statusLine);
    part_ = HeaderPart::Fields;
    if (!request_.sharedCookies) {
        return;
    }
    if (!IsInterim(status_)) {
        UndoInterimCookies();  // before libcurl reads the final answer's Set-Cookie lines
    } else if (!storeBeforeInterims_) {
        // Taken at the first interim answer only: at a second one the store may already hold the
        // first one's cookies.
        storeBeforeInterims_ = SharedCookieLines();
    }
}

void CurlTransfer::EndHeaderBlock() {
    // After a 103 the next line is another status line, so part_ goes back to StatusLine; after a
    // 200 what follows is trailer. A status of 0, from an unreadable status line, counts as final.
    response_.headerBlockWhole = !IsInterim(status_);
    part_ = response_.headerBlockWhole ? HeaderPart::Trailer : HeaderPart::StatusLine;
    ReserveBody();
}

void CurlTransfer::NoteSetCookie(std::string_view value) {
    if (IsInterim(status_)) {
        interimCookieSet_ = true;
    } else {
        // The host is worked out now because the effective address changes when libcurl follows a
        // redirect.
        cookieHosts_.push_back(CookieHost(value, AnsweringHost()));
    }
}

// Takes back what the current request's interim answers did to the shared store.
void CurlTransfer::UndoInterimCookies() {
    // The store is rewritten only when an interim answer did send a cookie. Both fields are
    // cleared in either case, so that the next request of a redirect chain takes its own copy.
    if (storeBeforeInterims_ && interimCookieSet_) {
        RestoreSharedCookies(*storeBeforeInterims_);
    }
    storeBeforeInterims_.reset();
    interimCookieSet_ = false;
}

// The host of the address the current response came from.
std::string CurlTransfer::AnsweringHost() const {
    const char* address = nullptr;
    curl_->easyGetinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &address);
    return address != nullptr ? UrlHost(address) : std::string();
}

// False when a Content-Length value differs from one received before in the same response.
bool CurlTransfer::TakeContentLength(std::string_view values) {
    // Handles a list in one line as well as repeated lines, comparing text and not numbers: "5, 5"
    // passes, while "5, 6" and "5, 05" fail. The bound is <= so that the empty piece after a final
    // comma is seen too: "5," yields "5" and then "", which differ.
    for (std::size_t from = 0; from <= values.size();) {
        const std::size_t comma = std::min(values.find(',', from), values.size());
        const std::string value(TrimmedAscii(values.substr(from, comma - from), " \t"));
        if (lengths_.value && *lengths_.value != value) {
            return false;
        }
        lengths_.value = value;
        from = comma + 1;
    }
    return true;
}

void CurlTransfer::KeepHeaderLine(std::string_view line) {
    if (response_.headerBlockTooLong) {
        return;
    }
    response_.headerBlock += line;
    response_.headerBlock += "\r\n";
    // The count includes line ends: with 4990 characters held, a line of 8 makes 5000 and the
    // whole block is dropped. The flag then holds off further lines until BeginAnswer replaces the
    // response.
    if (response_.headerBlock.size() >= kHeaderBlockLimit) {
        response_.headerBlockTooLong = true;
        response_.headerBlock.clear();
    }
}

// Room for an announced body within the cap, in one piece.
void CurlTransfer::ReserveBody() {
    // Reserving only saves reallocation, so each early return here is harmless to the result: the
    // body then grows as it arrives.
    if (!response_.headerBlockWhole || status_ < 200 || status_ >= 300 || !lengths_.value) {
        return;
    }
    std::size_t length = 0;
    for (const char c : *lengths_.value) {
        // Testing against the cap before each multiplication keeps length to at most ten times the
        // cap plus nine. With a cap of 1000, "99999" reaches 9999 after four digits and is given
        // up at the fifth.
        if (c < '0' || c > '9' || length > scope_.transport.bodyCap) {
            return;
        }
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    if (length <= scope_.transport.bodyCap) {
        response_.body.reserve(length);
    }
}

std::optional<RequestFailure> CurlTransfer::FailureOf(CURLcode code) const {
    switch (code) {
        case CURLE_OK:
            return std::nullopt;
        case CURLE_URL_MALFORMAT:
            return RequestFailure::BadAddress;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // A redirect to a scheme not allowed, an answer that is no HTTP/1.x, or an address
            // of another scheme.
            if (IsRedirect(status_) && response_.headerBlockWhole) {
                return RequestFailure::RedirectRefused;
            }
            // connectedOnce_ is set just before a request goes out. If none did, the address
            // itself was at fault; otherwise the answer was.
            return connectedOnce_ ? RequestFailure::NotHttp : RequestFailure::BadAddress;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return RequestFailure::NameNotFound;
        case CURLE_COULDNT_CONNECT:
            return RequestFailure::Refused;
        // The connect limit is the only time limit libcurl is given.
        case CURLE_OPERATION_TIMEDOUT:
            return RequestFailure::ConnectTimeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return RequestFailure::TlsRefused;
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_OUT_OF_MEMORY:  // also a header line over CURL_MAX_HTTP_HEADER
            return RequestFailure::TooLarge;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        // Every option was set in Prepare(): during the transfer this is libcurl's header store
        // refusing a line it received (a trailer line without a colon, in libcurl 7.88).
        case CURLE_BAD_FUNCTION_ARGUMENT:
            return RequestFailure::NotHttp;
        case CURLE_TOO_MANY_REDIRECTS:
            return RequestFailure::RedirectRefused;
        // A write error with a recorded reason was already dealt with in Outcome, so one that gets
        // here has none.
        case CURLE_FAILED_INIT:
        case CURLE_WRITE_ERROR:
            return RequestFailure::ClientFailed;
        // Takes in, among others, a receive error, an empty reply and a body shorter than
        // announced.
        default:
            return RequestFailure::CutShort;
    }
}

TransferOutcome CurlTransfer::Outcome(CURLcode code) {
    TransferOutcome outcome;
    outcome.lastStatus = status_;
    long redirects = 0;
    curl_->easyGetinfo(easy_.get(), CURLINFO_REDIRECT_COUNT, &redirects);
    outcome.redirects = redirects;
    // The order matters: a stop by Drive comes before libcurl's code, and a callback's reason
    // counts only with the code that callback brings about. A refused_ left over from one of
    // several addresses thus does not spoil a transfer that succeeded.
    if (stopped_) {
        outcome.failure = stopped_;
    } else if (code == CURLE_WRITE_ERROR && writeStopped_) {
        outcome.failure = writeStopped_;
    } else if (code == CURLE_COULDNT_CONNECT && refused_) {
        outcome.failure = refused_;
    } else if (code == CURLE_OK && !response_.headerBlockWhole) {
        outcome.failure =
            RequestFailure::CutShort;  // libcurl takes a close in the headers as an end
    } else {
        outcome.failure = FailureOf(code);
    }
    const char* effective = nullptr;
    // The test of the code shuts out the other causes of RedirectRefused, such as too many
    // redirects or an address the guard turned down. The failure stays set beside continueAt, so a
    // caller has to look at continueAt as well.
    if (request_.proxy && outcome.failure == RequestFailure::RedirectRefused &&
        code == CURLE_UNSUPPORTED_PROTOCOL &&
        curl_->easyGetinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective != nullptr && std::string_view(effective).starts_with("https://")) {
        outcome.continueAt = effective;
    }
    // Needed here again because a transfer can end after an interim answer, with no final one
    // whose BeginAnswer would have restored the store.
    if (request_.sharedCookies) {
        UndoInterimCookies();
        NoteCookiesSet(cookieHosts_);
    }
    outcome.response = std::move(response_);
    return outcome;
}

}  // namespace varnel
