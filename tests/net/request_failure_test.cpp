// The page request names why it gave no answer, beside the empty body, with the status code of
// the last response received.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/page_request.h"
#include "tests/net/request_test_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/refusing_port.h"

namespace varnel::test {
namespace {

// An address to request, and whatever keeps its server running.
struct Site {
    std::string url;
    // The type is erased so that one field can own a loopback server or a refusing port; the
    // shared pointer still destroys it as what it was made as. It is null for addresses that need
    // no server.
    std::shared_ptr<void> server;
};

Site Serving(std::vector<ServerReply> replies, std::optional<TlsIdentity> tls = std::nullopt) {
    auto server = std::make_shared<LoopbackServer>(std::move(replies), std::move(tls));
    return Site{server->Address("/f"), server};
}

Site Fixed(std::string url) {
    return Site{std::move(url), nullptr};
}

// The port object travels with the address, so it lives until the test has made its request.
Site Refused() {
    auto port = std::make_shared<RefusingPort>();
    return Site{port->Address("/f"), port};
}

// A server that accepts and never says a word, asked for an https address.
Site SilentToTls() {
    // The server speaks no TLS, so the address is put together by hand with the https scheme. The
    // TCP connection succeeds and the handshake then waits for a reply that never comes.
    auto server = std::make_shared<LoopbackServer>(
        std::vector<ServerReply>{ServerReply{"", ServerReply::Then::Stall}});
    return Site{"https://127.0.0.1:" + std::to_string(server->Port()) + "/f", server};
}

Site RedirectingToItself() {
    // The handler runs after this function has returned, so the port lives on the heap and is
    // shared with it; a captured local would be gone by then. It is filled in once the server has
    // its port, before the address is handed out.
    auto port = std::make_shared<int>(0);
    auto server = std::make_shared<LoopbackServer>([port](const std::string&) {
        return LoopbackServer::Reply(302, "Found",
                                     "Location: http://127.0.0.1:" + std::to_string(*port) +
                                         "/again\r\nConnection: close\r\n",
                                     "");
    });
    *port = server->Port();
    return Site{server->Address("/f"), server};
}

// Made on first use and then shared, so the authority that signs a server's certificate is the
// same one the requests trust.
const TestAuthority& Authority() {
    static const TestAuthority authority;
    return authority;
}

struct FailureCase {
    const char* name;
    // A function rather than a ready Site, so that a server starts when its own test runs and not
    // when the table is built.
    std::function<Site()> start;
    // Empty when the case expects an answer.
    std::optional<RequestFailure> failure;
    int lastStatus;
    // Runs after the shared settings, so a case can override them; the default does nothing, and
    // most cases leave it out.
    std::function<void(PageRequest&)> adjust = [](PageRequest&) {};
};

class RequestFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(RequestFailureTest, NamesWhyThereIsNoAnswer) {
    const FailureCase& c = GetParam();
    // Must stay in scope until Perform returns, because it owns the server.
    const Site site = c.start();
    PageRequest request = Request(site.url);
    // Set for every case, so the self-signed certificate is refused for its issuer and not for
    // want of a trusted one.
    request.transport.trustedCertificates = Authority().CertificatePem();
    c.adjust(request);
    const ByteBuffer body = request.Perform();
    EXPECT_EQ(request.failure, c.failure);
    EXPECT_EQ(request.lastStatus, c.lastStatus);
    if (c.failure) {
        EXPECT_TRUE(body.empty());
    }
}

// Promises 100 bytes and sends 7. What the server does next decides the failure: silence is no
// answer in time, while a reset or a close is an answer cut short.
const std::string kPartial = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial";

// The status beside each failure tells how far the exchange got: 0 when no response was received,
// otherwise the code of the last one, even if its body or headers were then refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestFailureTest,
    testing::Values(
        FailureCase{"AnErrorStatusIsAnAnswer",
                    [] { return Serving({LoopbackServer::Reply(404, "Not Found", "", "gone")}); },
                    std::nullopt, 404},
        FailureCase{"HostWithABlank", [] { return Fixed("http://bad host.example/x"); },
                    RequestFailure::BadAddress, 0},
        FailureCase{"PortOutOfRange", [] { return Fixed("http://127.0.0.1:70000/x"); },
                    RequestFailure::BadAddress, 0},
        FailureCase{"UnspecifiedAddress", [] { return Fixed("http://0.0.0.0:9/x"); },
                    RequestFailure::BadAddress, 0},
        FailureCase{"NameNotFound", [] { return Fixed("http://varnel-nowhere.invalid/x"); },
                    RequestFailure::NameNotFound, 0},
        FailureCase{"Refused", Refused, RequestFailure::Refused, 0},
        FailureCase{"HandshakeNeverAnswered", SilentToTls, RequestFailure::ConnectTimeout, 0,
                    [](PageRequest& request) { request.transport.connectTimeout = 300ms; }},
        FailureCase{"NeverAnswered",
                    [] {
                        return Serving({{"", ServerReply::Then::Stall}});
                    },
                    RequestFailure::NoAnswerInTime, 0,
                    [](PageRequest& request) { request.transport.stallLimit = 300ms; }},
        FailureCase{"StalledMidBody",
                    [] {
                        return Serving({{kPartial, ServerReply::Then::Stall}});
                    },
                    RequestFailure::NoAnswerInTime, 200,
                    [](PageRequest& request) { request.transport.stallLimit = 300ms; }},
        FailureCase{"UntrustedCertificate",
                    [] { return Serving({Ok("x")}, SelfSignedIdentity("127.0.0.1")); },
                    RequestFailure::TlsRefused, 0},
        FailureCase{"TooLarge", [] { return Serving({Ok(std::string(2048, 'b'))}); },
                    RequestFailure::TooLarge, 200,
                    [](PageRequest& request) { request.transport.bodyCap = 1024; }},
        FailureCase{"HeaderLineOverLibcurlsLimit",
                    [] {
                        // The line's value alone is 103,424 bytes, over the 102,400 that libcurl
                        // takes for one header line. The status line came before it, hence the
                        // 200.
                        return Serving({ServerReply{
                            "HTTP/1.1 200 OK\r\nX-Long: " + std::string(101 * 1024, 'l') +
                            "\r\nContent-Length: 2\r\n\r\nhi"}});
                    },
                    RequestFailure::TooLarge, 200},
        FailureCase{"NotHttp", [] { return Serving({{"SSH-2.0-OpenSSH_9.2p1\r\n"}}); },
                    RequestFailure::NotHttp, 0},
        FailureCase{"ConflictingLengths",
                    [] {
                        // The same failure as the SSH greeting above, but with status 200, since a
                        // valid status line was read before the lengths clashed.
                        return Serving(
                            {{"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: "
                              "2\r\n\r\nab"}});
                    },
                    RequestFailure::NotHttp, 200},
        FailureCase{"ResetMidBody",
                    [] {
                        return Serving({{kPartial, ServerReply::Then::Reset}});
                    },
                    RequestFailure::CutShort, 200},
        FailureCase{"ClosedMidBody", [] { return Serving({{kPartial}}); }, RequestFailure::CutShort,
                    200},
        FailureCase{"ClosedWithoutAnswer", [] { return Serving({{""}}); }, RequestFailure::CutShort,
                    0},
        FailureCase{"HttpsToHttp",
                    [] {
                        // The certificate comes from the trusted authority, so the handshake
                        // succeeds and the 302 is read. Both ends are on loopback, so it is the
                        // step from https down to http that is refused.
                        return Serving({LoopbackServer::Reply(
                                           302, "Found", "Location: http://127.0.0.1:9/\r\n", "")},
                                       Authority().Issue("127.0.0.1"));
                    },
                    RequestFailure::RedirectRefused, 302},
        FailureCase{"TooManyRedirects", RedirectingToItself, RequestFailure::RedirectRefused, 302},
        FailureCase{"AProxyThatCannotBeSet", [] { return Serving({Ok("direct")}); },
                    RequestFailure::ClientFailed, 0,
                    [](PageRequest& request) {
                        // libcurl rejects option strings beyond 8,000,000 bytes, so setting the
                        // proxy fails. The server stands ready with "direct": a request that went
                        // on without its proxy would get that answer and fail the test.
                        request.proxy = "127.0.0.1:" + std::string(8'000'001, '9');
                    }}),
    [](const testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

}  // namespace
}  // namespace varnel::test
