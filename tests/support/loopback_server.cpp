/*
 * Runs an HTTP or HTTPS server on a thread of its own that plays prepared replies to a client, and
 * makes the certificates for it. The thread takes one connection at a time: it reads a request,
 * records it, asks the handler for a reply, sends that at the pace the reply sets and then ends
 * the connection as the reply says. The request log and the counters are shared with the caller's
 * thread under one mutex. An eventfd that becomes readable when the server stops is polled along
 * with the waits, so that pauses and stalls end early. Certificates and keys pass as PEM text from
 * the issuing functions to the TLS context.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <stdexcept>

#include "text/freed_by.h"

namespace varnel::test {

using SslPtr = std::unique_ptr<SSL, FreedBy<SSL_free>>;
using SslContextPtr = std::unique_ptr<SSL_CTX, FreedBy<SSL_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, FreedBy<BIO_free>>;
using X509Ptr = std::unique_ptr<X509, FreedBy<X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, FreedBy<EVP_PKEY_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, FreedBy<X509_EXTENSION_free>>;

namespace {

using namespace std::chrono_literals;

// How long the server waits for the next bytes of a request, and at most in a stall.
constexpr auto kReadPatience = 5s;
constexpr auto kLongestStall = 30s;
// Also the ceiling for a parsed Content-Length, so a huge value cannot make the size sum in
// ReadRequest overflow.
constexpr std::size_t kLargestRequest = 8 << 20;

// Closes its descriptor when the scope ends; a negative one is left alone. Not copyable, as a
// second close could hit a descriptor that has been given out again in the meantime.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Waits until `fd` is readable or the server is woken; true when readable.
bool WaitReadable(int fd, int wake, std::chrono::milliseconds patience) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(patience.count()));
    // The wake descriptor wins when both are ready. Any event on fd counts, not just POLLIN: after
    // a hang-up or an error the caller's next read returns at once and reports it.
    return ready > 0 && (fds[1].revents & POLLIN) == 0 && fds[0].revents != 0;
}

// Expects the head with the line break of its last header line. The name is matched in lower case
// and with the line break before it, so that it is found only at the start of a line. Without the
// header, or without digits after it, the length is 0.
std::size_t ContentLength(const std::string& head) {
    std::string lower(head);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    std::size_t length = 0;
    // 17 is the length of the searched text, its line break and colon included, so the value
    // starts there after any spaces.
    std::size_t digit = lower.find_first_not_of(' ', at + 17);
    for (; digit < lower.size() && std::isdigit(static_cast<unsigned char>(lower[digit]));
         ++digit) {
        // Capped at each digit, so that no number of digits overflows: 99999999 ends as 8388608.
        length =
            std::min(length * 10 + static_cast<std::size_t>(lower[digit] - '0'), kLargestRequest);
    }
    return length;
}

// Where the bytes of a trickled reply start to go one at a time.
std::size_t TrickleStart(const ServerReply& reply) {
    const std::string_view bytes = reply.bytes;
    if (reply.trickledTail) {
        // A tail longer than the reply makes the whole reply trickle. A tail of 3 in 10 bytes
        // starts at 7.
        return bytes.size() - std::min(*reply.trickledTail, bytes.size());
    }
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    // With no tail given, the head goes at once and the body trickles; bytes without a blank line
    // are sent whole.
    return headEnd == std::string_view::npos ? bytes.size() : headEnd + 4;
}

// The BIO reads from the text without copying it, so the text must outlive it.
BioPtr MemoryBio(const std::string& text) {
    return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// The memory belongs to the BIO, so the text is copied out before the BIO is freed on return.
std::string ToPem(auto write, auto* object) {
    const BioPtr bio(BIO_new(BIO_s_mem()));
    write(bio.get(), object);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

// Holds the context shared by all connections of a server. It takes its own references to the
// certificate and the key, so the constructor's local ones may go. PEM text that does not parse
// gives null pointers, which are caught together with a failed context.
class LoopbackServer::Tls {
  public:
    explicit Tls(const TlsIdentity& identity) : context_(SSL_CTX_new(TLS_server_method())) {
        const X509Ptr certificate(
            PEM_read_bio_X509(MemoryBio(identity.certificatePem).get(), nullptr, nullptr, nullptr));
        const KeyPtr key(PEM_read_bio_PrivateKey(MemoryBio(identity.privateKeyPem).get(), nullptr,
                                                 nullptr, nullptr));
        if (!context_ || !certificate || !key ||
            SSL_CTX_use_certificate(context_.get(), certificate.get()) != 1 ||
            SSL_CTX_use_PrivateKey(context_.get(), key.get()) != 1) {
            throw std::runtime_error("test server: TLS identity not usable");
        }
    }
    // Does the handshake on a blocking socket, so the socket's timeouts must be set before. The
    // descriptor stays the caller's: freeing the SSL object does not close it.
    SslPtr Accept(int client) const {
        SslPtr ssl(SSL_new(context_.get()));
        SSL_set_fd(ssl.get(), client);
        if (SSL_accept(ssl.get()) != 1) {
            return nullptr;
        }
        return ssl;
    }

  private:
    SslContextPtr context_;
};

namespace {

// One accepted connection, plain or TLS.
class Connection {
  public:
    Connection(int fd, int wake, SSL* ssl) : fd_(fd), wake_(wake), ssl_(ssl) {}

    // The next bytes, empty at the end of the stream, on an error or after kReadPatience.
    std::string Read() {
        // Bytes that OpenSSL has already decrypted no longer show on the socket; polling for them
        // would wait out the whole patience while they lie ready.
        if ((ssl_ == nullptr || SSL_pending(ssl_) == 0) &&
            !WaitReadable(fd_, wake_, kReadPatience)) {
            return {};
        }
        char buffer[16384];
        const long got = ssl_ != nullptr ? SSL_read(ssl_, buffer, sizeof buffer)
                                         : recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }
    // Reads until the head and as many body bytes as Content-Length names have come. When the
    // stream ends, a wait runs out or the size limit is reached first, it returns what it has, so
    // a request may be incomplete; an empty one means that nothing came.
    std::string ReadRequest() {
        std::string request;
        std::size_t headEnd = std::string::npos;
        while (request.size() < kLargestRequest) {
            if (headEnd == std::string::npos) {
                headEnd = request.find("\r\n\r\n");
            }
            // The head is cut after its last line break, as ContentLength needs it, and the blank
            // line ends 4 bytes after headEnd. With headEnd at 23 and no Content-Length, the
            // request is complete at 27 bytes.
            if (headEnd != std::string::npos &&
                request.size() >= headEnd + 4 + ContentLength(request.substr(0, headEnd + 2))) {
                break;
            }
            const std::string more = Read();
            if (more.empty()) {
                break;
            }
            request += more;
        }
        return request;
    }
    // False when the bytes could not all be sent.
    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            // May take only part of the bytes, hence the loop. A client that does not read makes
            // this fail once the send timeout set in Answer has passed.
            const long sent = ssl_ != nullptr
                                  ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                                  : send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    // Everything before `from` at once, then the rest one byte at a time, `pause` apart.
    // True when the client gave up before the last byte.
    bool Trickle(std::string_view bytes, std::size_t from, std::chrono::milliseconds pause) {
        Write(bytes.substr(0, from));
        for (std::size_t i = from; i < bytes.size(); ++i) {
            pollfd wake = {wake_, POLLIN, 0};
            // Serves as the pause: running into the timeout means that the pause is over, anything
            // else that the server is stopping. 20 bytes 50 ms apart take about a second, and the
            // destructor need not wait for them.
            if (poll(&wake, 1, static_cast<int>(pause.count())) > 0) {
                return false;
            }
            if (!Write(bytes.substr(i, 1))) {
                return true;
            }
        }
        return false;
    }
    // Everything of `pieces`, each whole, `pause` before each.
    void SendPieces(const std::vector<std::string>& pieces, std::chrono::milliseconds pause) {
        for (const std::string& piece : pieces) {
            pollfd wake = {wake_, POLLIN, 0};
            if (poll(&wake, 1, static_cast<int>(pause.count())) > 0) {
                return;
            }
            Write(piece);
        }
    }
    // True when the client gave up, false when the server stops or the stall has gone on long.
    bool Stall() {
        const auto until = std::chrono::steady_clock::now() + kLongestStall;
        while (std::chrono::steady_clock::now() < until) {
            // False both when 100 ms pass quietly and when the server is woken, so the wake
            // descriptor is asked again to tell the two apart.
            if (!WaitReadable(fd_, wake_, 100ms)) {
                pollfd wake = {wake_, POLLIN, 0};
                if (poll(&wake, 1, 0) > 0) {
                    return false;
                }
                continue;
            }
            char buffer[4096];
            // Reads the raw socket even under TLS, as only the end of the stream matters here;
            // whatever the client still sends is thrown away.
            if (recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
                return true;
            }
        }
        return false;
    }
    // Sends `bytes` over and over; true when the client gave up, false when the server stops.
    bool SendEndlessly(std::string_view bytes) {
        // Empty bytes end the loop at once, as sending nothing could never notice that the client
        // has gone.
        while (!bytes.empty()) {
            pollfd wake = {wake_, POLLIN, 0};
            if (poll(&wake, 1, 0) > 0) {
                return false;
            }
            if (!Write(bytes)) {
                return true;
            }
        }
        return false;
    }
    // Waits until the client has acknowledged every byte sent, or the server stops.
    void AwaitReceived() {
        const auto until = std::chrono::steady_clock::now() + kReadPatience;
        int unacknowledged = 0;
        // SIOCOUTQ gives the bytes in the send queue that the peer has not acknowledged. A reset
        // throws that queue away, so without this wait the client could lose the end of the reply.
        while (ioctl(fd_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
               std::chrono::steady_clock::now() < until) {
            pollfd wake = {wake_, POLLIN, 0};
            if (poll(&wake, 1, 1) > 0) {
                return;
            }
        }
    }
    // Only arranges the reset: with lingering on and a time of 0, the close of the descriptor at
    // the end of Answer sends a reset instead of an orderly end.
    void Reset() {
        const linger abort{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    // The TLS closing alert has to go out before the sending side is shut, or the client would see
    // a truncated stream.
    void CloseOrderly() {
        if (ssl_ != nullptr) {
            SSL_shutdown(ssl_);
        }
        shutdown(fd_, SHUT_WR);
    }

  private:
    int fd_;
    int wake_;
    SSL* ssl_;
};

}  // namespace

LoopbackServer::LoopbackServer(ServerHandler handler, std::optional<TlsIdentity> tls,
                               const ListenAddress& at)
    : handler_(std::move(handler)), listener_(at.host, at.port) {
    // Holds for the whole process. Plain sends pass MSG_NOSIGNAL, but OpenSSL writes to the socket
    // without it, and a client that has left would otherwise end the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (tls) {
        tls_ = std::make_unique<Tls>(*tls);
    }
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0 || listen(listener_.Fd(), 64) != 0) {
        throw std::runtime_error("test server: cannot listen on " + at.host);
    }
    // Started last, because Serve uses the listening socket, the wake descriptor and the TLS
    // context from its first round on.
    thread_ = std::thread([this] { Serve(); });
}

// Plays the replies in order and repeats the last: with two replies, the third request gets the
// second again. The list must not be empty, as at() would then throw on the server's thread. The
// position needs no lock, since only that thread calls the handler.
LoopbackServer::LoopbackServer(std::vector<ServerReply> replies, std::optional<TlsIdentity> tls,
                               const ListenAddress& at)
    : LoopbackServer(
          [replies = std::move(replies), next = std::size_t{0}](const std::string&) mutable {
              const ServerReply& reply = replies.at(std::min(next, replies.size() - 1));
              ++next;
              return reply;
          },
          std::move(tls), at) {}

LoopbackServer::~LoopbackServer() {
    // Set before the wake-up, so that the woken loop sees it. The eventfd is never read and so
    // stays readable, which ends each later wait too. It is closed only after the join, when
    // nothing polls it any more. The join still waits for a running handler to return.
    stopping_ = true;
    const std::uint64_t one = 1;
    static_cast<void>(write(wake_, &one, sizeof one));
    thread_.join();
    close(wake_);
}

std::string LoopbackServer::Address(std::string_view path) const {
    return std::string(tls_ ? "https" : "http") + "://" + listener_.Host() + ":" +
           std::to_string(Port()) + std::string(path);
}

std::vector<std::string> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requestCount_;
}

// Drops the requests kept so far as well; the count stays and goes on.
void LoopbackServer::CountRequestsOnly() {
    std::lock_guard lock(mutex_);
    keepRequests_ = false;
    requests_.clear();
}

std::size_t LoopbackServer::HangUps() const {
    std::lock_guard lock(mutex_);
    return hangUps_;
}

// The count is the total since the server started, not the number of new ones: after one earlier
// hang-up, waiting for the next takes 2.
bool LoopbackServer::AwaitHangUps(std::size_t count, std::chrono::milliseconds patience) const {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (HangUps() < count) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Each header line must bring its own line break, as Content-Length follows directly; the lines
// may be empty. The length is that of the body given, so a reply meant to lie about it has to be
// put together by hand.
std::string LoopbackServer::Response(int status, std::string_view reason,
                                     std::string_view headerLines, std::string_view body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n" +
           std::string(headerLines) + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + std::string(body);
}

ServerReply LoopbackServer::Reply(int status, std::string_view reason, std::string_view headerLines,
                                  std::string_view body) {
    return ServerReply{Response(status, reason, headerLines, body)};
}

void LoopbackServer::Serve() {
    while (!stopping_) {
        // Running into the timeout only leads to another look at stopping_.
        if (!WaitReadable(listener_.Fd(), wake_, 1000ms)) {
            continue;
        }
        const int client = accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            // Runs to its end before the next accept, so during a stall other clients wait in the
            // listen queue.
            Answer(client);
        }
    }
}

void LoopbackServer::Answer(int client) {
    // Declared before the SSL object and so destroyed after it: the descriptor is closed last,
    // when Reset or CloseOrderly has already taken effect on it.
    const Fd owned(client);
    const timeval patience{5, 0};
    // Set before the handshake, so that a client that connects and stays silent cannot block the
    // thread in a single read for more than 5 seconds.
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    SslPtr ssl;
    if (tls_) {
        ssl = tls_->Accept(client);
        if (!ssl) {
            return;  // the client refused the certificate, or spoke no TLS
        }
    }
    Connection connection(client, wake_, ssl.get());
    const std::string request = connection.ReadRequest();
    if (request.empty()) {
        return;
    }
    {
        // The lock is given up before the handler runs, so a handler may itself ask for Requests
        // or RequestCount. The request is already counted by then.
        std::lock_guard lock(mutex_);
        ++requestCount_;
        if (keepRequests_) {
            requests_.push_back(request);
        }
    }
    const ServerReply reply = handler_(request);
    // Only a trickle, a stall or an endless reply can find a hang-up; a failed plain write or
    // piece does not count as one.
    bool hungUp = false;
    if (reply.trickle.count() == 0) {
        connection.Write(reply.bytes);
    } else {
        hungUp = connection.Trickle(reply.bytes, TrickleStart(reply), reply.trickle);
    }
    connection.SendPieces(reply.pieces, reply.piecePause);
    switch (reply.then) {
        case ServerReply::Then::Close:
            connection.CloseOrderly();
            break;
        case ServerReply::Then::Reset:
            connection.Reset();
            break;
        case ServerReply::Then::ResetOnceReceived:
            connection.AwaitReceived();
            connection.Reset();
            break;
        case ServerReply::Then::Stall:
            // A client that already left during the trickle is not waited for again, and counts
            // once.
            hungUp = hungUp || connection.Stall();
            break;
        case ServerReply::Then::Endless:
            hungUp = hungUp || connection.SendEndlessly(reply.endless);
            break;
    }
    if (hungUp) {
        std::lock_guard lock(mutex_);
        ++hangUps_;
    }
}

// Certificates.

struct TestAuthority::Key {
    KeyPtr key;
    X509Ptr certificate;
};

namespace {

// Tells only IPv4 addresses in dotted form; it decides which kind of alternative name a
// certificate gets.
bool IsIpAddress(std::string_view host) {
    in_addr parsed{};
    return inet_pton(AF_INET, std::string(host).c_str(), &parsed) == 1;
}

void AddExtension(X509* certificate, X509V3_CTX* context, int nid, const std::string& value) {
    const ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, context, nid, value.c_str()));
    // Adds a copy at the end of the list, so the local extension is freed here.
    X509_add_ext(certificate, extension.get(), -1);
}

// A certificate for `subjectKey` named `host`, signed by the issuer (itself when none).
X509Ptr MakeCertificate(EVP_PKEY* subjectKey, std::string_view host, bool authority, X509* issuer,
                        EVP_PKEY* issuerKey) {
    // Gives each certificate made in this process its own serial number; atomic, as servers and
    // tests may make them on different threads.
    static std::atomic<long> serial{1};
    X509Ptr owned(X509_new());
    X509* certificate = owned.get();
    // The field counts from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    // Valid from an hour ago, so that a slightly different clock does not reject it, and for 7
    // days from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7L * 24 * 3600);
    X509_set_pubkey(certificate, subjectKey);
    X509_NAME* name = X509_get_subject_name(certificate);
    const std::string commonName(host);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // Copies the name, so for a self-signed certificate the common name must already have been
    // added.
    X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : certificate, certificate, nullptr,
                   nullptr, 0);
    AddExtension(certificate, &context, NID_basic_constraints,
                 authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(certificate, &context, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    // Computed from the public key in the certificate, which must therefore be set before.
    AddExtension(certificate, &context, NID_subject_key_identifier, "hash");
    if (!authority) {
        AddExtension(certificate, &context, NID_ext_key_usage, "serverAuth");
        AddExtension(certificate, &context, NID_subject_alt_name,
                     (IsIpAddress(host) ? "IP:" : "DNS:") + commonName);
    }
    // Comes last, as the signature covers all fields and extensions; a later change would make it
    // invalid.
    X509_sign(certificate, issuerKey != nullptr ? issuerKey : subjectKey, EVP_sha256());
    return owned;
}

std::string CertificatePemOf(X509* certificate) {
    return ToPem([](BIO* bio, X509* x) { PEM_write_bio_X509(bio, x); }, certificate);
}

TlsIdentity IdentityOf(X509* certificate, EVP_PKEY* key) {
    return TlsIdentity{CertificatePemOf(certificate), ToPem(
                                                          [](BIO* bio, EVP_PKEY* k) {
                                                              // Written without a cipher, so the key is plain PEM
                                                              // that Tls can load without a password.
                                                              PEM_write_bio_PrivateKey(
                                                                  bio, k, nullptr, nullptr, 0,
                                                                  nullptr, nullptr);
                                                          },
                                                          key)};
}

}  // namespace

// The authority signs itself. Its key stays inside the object; only the certificate is kept as
// PEM, for clients that are to trust it.
TestAuthority::TestAuthority() : key_(std::make_unique<Key>()) {
    key_->key.reset(EVP_EC_gen("P-256"));
    key_->certificate =
        MakeCertificate(key_->key.get(), "Varnel Test Authority", true, nullptr, nullptr);
    certificatePem_ = CertificatePemOf(key_->certificate.get());
}

TestAuthority::~TestAuthority() = default;

// Makes a new key at each call, so two identities for one host differ in key and serial number.
// The identity holds only the host's own certificate, and a client needs the authority's to verify
// it.
TlsIdentity TestAuthority::Issue(std::string_view host) const {
    const KeyPtr key(EVP_EC_gen("P-256"));
    const X509Ptr certificate =
        MakeCertificate(key.get(), host, false, key_->certificate.get(), key_->key.get());
    return IdentityOf(certificate.get(), key.get());
}

// Signed with its own key and not marked as an authority, so a client that trusts only a
// TestAuthority has no chain to it.
TlsIdentity SelfSignedIdentity(std::string_view host) {
    const KeyPtr key(EVP_EC_gen("P-256"));
    const X509Ptr certificate = MakeCertificate(key.get(), host, false, nullptr, nullptr);
    return IdentityOf(certificate.get(), key.get());
}

}  // namespace varnel::test
