#include "net/page_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "net/header_text.h"
#include "net/url_split.h"
#include "text/charset.h"

namespace varnel {
namespace {

// A "301 Moved" answer is requested again at its new address at most this many times; the
// response to the last repetition is returned as it is, whatever its status.
constexpr int kMaxMovedRepeats = 10;
// Redirects libcurl follows by itself within one request.
constexpr long kMaxAutomaticRedirects = 10;
// The raw header block is kept only when it is shorter than this.
constexpr std::size_t kHeaderBlockLimit = 5000;
// The body's charset marker counts only when it starts at a 1-based position below this.
constexpr std::size_t kBodyMarkerLimit = 500;
constexpr std::string_view kUtf8Marker = "charset=utf-8";

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ShareDeleter {
    void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Share = std::unique_ptr<CURLSH, ShareDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// libcurl's global state and the process's one in-memory cookie store, shared by every request
// made without a cookie text. Nothing of it is ever written to disk.
class CurlProcess {
  public:
    CurlProcess() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share_.reset(curl_share_init());
        if (share_) {
            curl_share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &Lock);
            curl_share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &Unlock);
            curl_share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
            curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
    }
    ~CurlProcess() {
        share_.reset();
        curl_global_cleanup();
    }
    CurlProcess(const CurlProcess&) = delete;
    CurlProcess& operator=(const CurlProcess&) = delete;

    CURLSH* CookieStore() const { return share_.get(); }

  private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<CurlProcess*>(self)->MutexFor(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<CurlProcess*>(self)->MutexFor(data).unlock();
    }
    std::mutex& MutexFor(curl_lock_data data) {
        return mutexes_[std::min<std::size_t>(static_cast<std::size_t>(data), CURL_LOCK_DATA_LAST)];
    }

    std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> mutexes_;
    Share share_;
};

CurlProcess& Curl() {
    static CurlProcess process;
    return process;
}

// What one transfer brought back: the body and header lines of the last response received.
struct Response {
    ByteBuffer body;
    std::string headerBlock;
    bool headerBlockTooLong = false;
    bool complete = false;
};

std::string WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return std::string(line);
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* target) {
    auto& response = *static_cast<Response*>(target);
    const std::string line = WithoutLineEnd(std::string_view(data, size * count));
    if (line.starts_with("HTTP/")) {
        // A new response begins (after a redirect or an interim answer): only the last counts.
        response = Response{};
    }
    if (line.empty() || response.headerBlockTooLong) {
        return size * count;
    }
    response.headerBlock += line;
    response.headerBlock += "\r\n";
    if (response.headerBlock.size() >= kHeaderBlockLimit) {
        response.headerBlockTooLong = true;
        response.headerBlock.clear();
    }
    return size * count;
}

size_t OnBodyBytes(char* data, size_t size, size_t count, void* target) {
    auto& body = static_cast<Response*>(target)->body;
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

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

bool IsSecure(std::string_view address) {
    return LowerAscii(address.substr(0, 5)) == "https";
}

bool IsHostName(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    });
}

// The address libcurl connects to: host and port as the address splitting gives them, nothing
// else of the text. Absent when the host or port cannot be reached at all.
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
    connectTo += UrlPath(address);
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

class Transfer {
  public:
    Transfer(Easy easy, Url target) : easy_(std::move(easy)), target_(std::move(target)) {}

    template <typename Value>
    void Set(CURLoption option, Value value) {
        curl_easy_setopt(easy_.get(), option, value);
    }
    void SetHeaderLines(const std::string& block) {
        for (const std::string& line : HeaderLines(block)) {
            AppendHeader(line);
        }
        AppendHeader("Expect:");  // libcurl's own Expect line stays off the wire
        Set(CURLOPT_HTTPHEADER, headerList_.get());
    }
    void GiveUpAfterStall(std::chrono::milliseconds limit) {
        stall_.limit = limit;
        Set(CURLOPT_PREREQFUNCTION, &StallWatch::OnConnected);
        Set(CURLOPT_PREREQDATA, &stall_);
        Set(CURLOPT_XFERINFOFUNCTION, &StallWatch::OnProgress);
        Set(CURLOPT_XFERINFODATA, &stall_);
        Set(CURLOPT_NOPROGRESS, 0L);
    }
    Response Run() {
        Response response;
        Set(CURLOPT_CURLU, target_.get());
        Set(CURLOPT_HEADERFUNCTION, &OnHeaderLine);
        Set(CURLOPT_HEADERDATA, &response);
        Set(CURLOPT_WRITEFUNCTION, &OnBodyBytes);
        Set(CURLOPT_WRITEDATA, &response);
        response.complete = curl_easy_perform(easy_.get()) == CURLE_OK;
        return response;
    }

  private:
    void AppendHeader(const std::string& line) {
        if (line.empty()) {
            return;
        }
        curl_slist* longer = curl_slist_append(headerList_.get(), line.c_str());
        if (longer != nullptr) {
            static_cast<void>(headerList_.release());
            headerList_.reset(longer);
        }
    }

    // Ends the transfer once no byte has moved either way for `limit` after a connection was
    // made; until then the connect timeout alone applies.
    struct StallWatch {
        static int OnConnected(void* self, char*, char*, int, int) {
            auto& watch = *static_cast<StallWatch*>(self);
            watch.connected = true;
            watch.lastMove = std::chrono::steady_clock::now();
            return CURL_PREREQFUNC_OK;
        }
        // libcurl passes the expected totals before the counts moved so far.
        static int OnProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t,
                              curl_off_t uploaded) {
            auto& watch = *static_cast<StallWatch*>(self);
            if (!watch.connected) {
                return 0;
            }
            const auto now = std::chrono::steady_clock::now();
            const curl_off_t moved = downloaded + uploaded;
            if (moved != watch.moved) {
                watch.moved = moved;
                watch.lastMove = now;
            }
            return now - watch.lastMove >= watch.limit ? 1 : 0;
        }
        std::chrono::milliseconds limit{};
        bool connected = false;
        curl_off_t moved = 0;
        std::chrono::steady_clock::time_point lastMove;
    };

    Easy easy_;
    Url target_;
    StallWatch stall_;
    Slist headerList_;
};

// What goes on the wire: verb, agent, header lines, body.
void SetRequest(Transfer& transfer, const PageRequest& request, const std::string& agent) {
    transfer.Set(CURLOPT_PROTOCOLS_STR, "http,https");
    transfer.Set(CURLOPT_PATH_AS_IS, 1L);
    transfer.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    transfer.Set(CURLOPT_USERAGENT, agent.c_str());
    transfer.SetHeaderLines(request.headers);
    if (request.method != 1) {
        transfer.Set(CURLOPT_HTTPGET, 1L);
        return;
    }
    static constexpr char kNoBytes[] = "";
    const ByteBuffer& body = request.postBytes;
    transfer.Set(CURLOPT_POST, 1L);
    transfer.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    transfer.Set(CURLOPT_POSTFIELDS,
                 body.empty() ? kNoBytes : reinterpret_cast<const char*>(body.data()));
}

// How the client behaves: cookie store, redirects, proxy, time limits, trust.
void SetPolicy(Transfer& transfer, const PageRequest& request, bool secure) {
    if (!request.cookies) {
        transfer.Set(CURLOPT_SHARE, Curl().CookieStore());
        transfer.Set(CURLOPT_COOKIEFILE, "");  // the cookie engine on, reading no file
    }
    transfer.Set(CURLOPT_FOLLOWLOCATION, request.noRedirect ? 0L : 1L);
    transfer.Set(CURLOPT_MAXREDIRS, kMaxAutomaticRedirects);
    transfer.Set(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // An empty proxy also keeps libcurl from taking one from the environment.
    transfer.Set(CURLOPT_PROXY, request.proxy && !secure ? request.proxy->c_str() : "");
    transfer.Set(CURLOPT_NOSIGNAL, 1L);
    transfer.Set(CURLOPT_CONNECTTIMEOUT_MS,
                 static_cast<long>(request.transport.connectTimeout.count()));
    transfer.GiveUpAfterStall(request.transport.stallLimit);
    if (const std::optional<std::string>& trusted = request.transport.trustedCertificates) {
        curl_blob blob{const_cast<char*>(trusted->data()), trusted->size(), CURL_BLOB_COPY};
        transfer.Set(CURLOPT_CAINFO_BLOB, &blob);
    }
}

}  // namespace

ByteBuffer PageRequest::Perform() {
    std::string address = url;
    for (int repeats = 0;; ++repeats) {
        std::optional<ByteBuffer> body = RequestOnce(address);
        if (!body) {
            return {};
        }
        if (repeats == kMaxMovedRepeats || !IsMovedPermanently(rawHeaders)) {
            return FinishBody(std::move(*body));
        }
        address = location + UrlPath(address);
        location.clear();
    }
}

std::optional<ByteBuffer> PageRequest::RequestOnce(const std::string& address) {
    const std::string agent = AgentFrom(headers);
    Easy easy(curl_easy_init());
    Url target(curl_url());
    if (!easy || !target || Curl().CookieStore() == nullptr) {
        return std::nullopt;
    }
    const bool secure = IsSecure(address);
    const std::optional<std::string> connectAddress = ConnectAddress(address, secure);
    if (connectAddress && curl_url_set(target.get(), CURLUPART_URL, connectAddress->c_str(),
                                       CURLU_PATH_AS_IS) != CURLUE_OK) {
        return std::nullopt;  // no request line can be made of this path
    }
    AppendDefaultHeaders(address);
    if (method == 1 && postBytes.empty()) {
        postBytes = ToBytes(postText);
    }

    Response response;
    if (connectAddress) {
        Transfer transfer(std::move(easy), std::move(target));
        SetRequest(transfer, *this, agent);
        SetPolicy(transfer, *this, secure);
        response = transfer.Run();
    }
    if (!response.complete) {
        response = Response{};  // a transfer cut short is no answer, whatever part of it arrived
    }
    rawHeaders = response.headerBlockTooLong ? std::string() : std::move(response.headerBlock);
    ScanResponseHeaders(rawHeaders, cookies, receivedCookies, location);
    return std::move(response.body);
}

void PageRequest::AppendDefaultHeaders(const std::string& address) {
    if (!ContainsText(headers, "Referer:")) {
        headers += headers.empty() ? "Referer: " + address : "\r\nReferer: " + address;
    }
    if (!ContainsText(headers, "Accept:")) {
        headers += "\r\nAccept: */*";
    }
    if (!ContainsText(headers, "Accept-Language:")) {
        headers += "\r\nAccept-Language: zh-cn";
    }
    if (!ContainsText(headers, "Content-Type:")) {
        headers += "\r\nContent-Type: application/x-www-form-urlencoded";
    }
    if (cookies && !cookies->empty()) {
        headers += "\r\nCookie: " + *cookies;
    }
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
