#pragma once

// A small HTTP test server on 127.0.0.1 (or another loopback address) with an ephemeral port (or
// a given one). One thread accepts connections one after the other; each connection carries one
// request, whose raw bytes are recorded, and is answered by the handler's scripted reply, sent
// byte for byte. Plain TCP or TLS.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/loopback_socket.h"

namespace varnel::test {

struct ServerReply {
    // What happens after the bytes are sent.
    enum class Then {
        Close,  // an orderly close: the end of a close-delimited body
        Reset,  // a TCP reset, at once: bytes still on their way are lost
        // A TCP reset once the client has received every byte sent: the reply arrived whole.
        ResetOnceReceived,
        Stall,    // nothing more until the client gives up or the server stops
        Endless,  // `endless` again and again until the client gives up or the server stops
    };
    std::string bytes;
    Then then = Then::Close;
    // When not zero: the bytes after the header block go one at a time, this far apart.
    std::chrono::milliseconds trickle{0};
    // With `trickle`: only this many of the last bytes go one at a time, all before them at once.
    std::optional<std::size_t> trickledTail = std::nullopt;
    // After `bytes`: each piece whole, `piecePause` before each.
    std::vector<std::string> pieces = {};
    std::chrono::milliseconds piecePause{0};
    // With Then::Endless: what is sent over and over.
    std::string endless = {};
};

// Where a server listens: an address of 127/8 and a port, 0 for one the system picks.
struct ListenAddress {
    std::string host = "127.0.0.1";
    int port = 0;
};

// Gets the raw request (header block and body), gives the reply.
using ServerHandler = std::function<ServerReply(const std::string& request)>;

// A certificate chain and its private key, both PEM.
struct TlsIdentity {
    std::string certificatePem;
    std::string privateKeyPem;
};

class LoopbackServer {
  public:
    // Throws std::runtime_error when it cannot listen at `at`.
    explicit LoopbackServer(ServerHandler handler, std::optional<TlsIdentity> tls = std::nullopt,
                            const ListenAddress& at = {});
    // Answers the n-th connection with replies[n], the last reply once they run out.
    explicit LoopbackServer(std::vector<ServerReply> replies,
                            std::optional<TlsIdentity> tls = std::nullopt,
                            const ListenAddress& at = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return listener_.Port(); }
    // "http://<host>:<port>" (https with TLS) followed by `path`.
    std::string Address(std::string_view path = "/") const;
    // The raw bytes of each request received so far, in order.
    std::vector<std::string> Requests() const;
    std::size_t RequestCount() const;
    // From now on only counts the requests, keeping none of their bytes (for benchmarks that
    // measure the client's memory).
    void CountRequestsOnly();
    // How many connections the client closed while the server trickled, stalled or went on
    // sending.
    std::size_t HangUps() const;
    // Waits until `count` connections have been closed so; false when `patience` ran out first.
    bool AwaitHangUps(std::size_t count,
                      std::chrono::milliseconds patience = std::chrono::seconds(5)) const;

    // A complete response: status line, `headerLines` (each ended by "\r\n"), a Content-Length
    // line and the body.
    static std::string Response(int status, std::string_view reason, std::string_view headerLines,
                                std::string_view body);
    static ServerReply Reply(int status, std::string_view reason, std::string_view headerLines,
                             std::string_view body);

  private:
    class Tls;
    void Serve();
    void Answer(int client);

    ServerHandler handler_;
    std::unique_ptr<Tls> tls_;
    LoopbackSocket listener_;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::size_t requestCount_ = 0;
    bool keepRequests_ = true;
    std::size_t hangUps_ = 0;
    std::thread thread_;
};

// A certificate authority made for one test run, and identities it issues.
class TestAuthority {
  public:
    TestAuthority();
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    const std::string& CertificatePem() const { return certificatePem_; }
    // A server identity for `host` (an IP address or a DNS name) signed by this authority.
    TlsIdentity Issue(std::string_view host) const;

  private:
    struct Key;
    std::unique_ptr<Key> key_;
    std::string certificatePem_;
};

// A server identity for `host` that signs itself, trusted by nobody.
TlsIdentity SelfSignedIdentity(std::string_view host);

}  // namespace varnel::test
