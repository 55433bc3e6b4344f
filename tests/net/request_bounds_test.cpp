// Every request ends, memory stays bounded, and a site cannot send the program inward: the page
// request against loopback servers that misbehave on purpose.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "net/address_rules.h"
#include "net/page_request.h"
#include "tests/net/request_test_support.h"
#include "tests/support/loopback_server.h"

namespace varnel::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string Seconds(Clock::duration duration) {
    return std::to_string(std::chrono::duration<double>(duration).count()) + " s";
}

// What a request that gave no answer leaves in its outputs.
void ExpectNoAnswer(const PageRequest& request, const ByteBuffer& body) {
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(request.rawHeaders, "");
    EXPECT_EQ(request.receivedCookies, "");
    EXPECT_EQ(request.location, "");
}

// The stall limits below are the program's own, so that only the overall limit can end these
// requests; the bodies go on for far longer than the bound on the time taken, which leaves ten
// times the limit for a loaded machine.
TEST(OverallLimitTest, ADrippingBodyEndsAtTheOverallLimit) {
    // At one byte every 100 ms the body never pauses for long, so no stall limit could end it.
    ServerReply dripping = Ok(std::string(300, 'd'));
    dripping.trickle = 100ms;  // 30 s in all
    LoopbackServer server({dripping});
    PageRequest request = Request(server.Address("/drip"));
    request.transport.stallLimit = 30s;
    request.transport.overallLimit = 1200ms;
    const auto started = Clock::now();
    const ByteBuffer body = request.Perform();
    const auto took = Clock::now() - started;
    // Bytes had been arriving for over a second by now, yet none are handed over: a body cut off
    // by the limit counts as no answer, not as a short one.
    EXPECT_TRUE(body.empty());
    // The lower bound rules out a request that failed early for another reason; the upper one lies
    // well under the 30 s the whole body needs.
    EXPECT_GE(took, 1200ms) << Seconds(took);
    EXPECT_LT(took, 12s) << Seconds(took);
    EXPECT_EQ(request.failure, RequestFailure::NoAnswerInTime);
    EXPECT_TRUE(server.AwaitHangUps(1)) << "the request closed its connection";
}

TEST(OverallLimitTest, RepetitionsOfA301ShareOneLimit) {
    // The handler needs the server's own port, which is known only once the server exists. It
    // therefore captures this variable by reference, and the port must be filled in before the
    // first request is performed.
    int port = 0;
    LoopbackServer server([&port](const std::string&) {
        ServerReply moved = LoopbackServer::Reply(
            301, "Moved Permanently",
            "Location: http://127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n",
            std::string(8, 'm'));
        moved.trickle = 60ms;  // at least half a second for each answer
        return moved;
    });
    port = server.Port();
    PageRequest request = Request(server.Address("/loop"));
    // Keeps libcurl from following the redirect, so that the routine's own repetition of a 301 is
    // what runs here.
    request.noRedirect = true;
    request.transport.stallLimit = 30s;
    request.transport.overallLimit = 1500ms;
    const auto started = Clock::now();
    EXPECT_TRUE(request.Perform().empty());
    const auto took = Clock::now() - started;
    // Eleven answers of 8 × 60 ms take about 5.3 s, which is inside this bound too. The time taken
    // alone would not show a limit renewed for each answer; the request count below does.
    EXPECT_LT(took, 15s) << Seconds(took);
    // A limit of its own for each answer would let all eleven go out whole.
    EXPECT_LT(server.RequestCount(), 6u);
    EXPECT_EQ(request.failure, RequestFailure::NoAnswerInTime);
}

// Each pause is a twentieth of the stall limit, and the whole answer takes twice the limit.
TEST(StallLimitTest, AHeaderBlockThatKeepsMovingIsReadWhole) {
    ServerReply dripping{LoopbackServer::Response(200, "OK", "", "whole")};
    dripping.trickle = 50ms;  // about 2 s in all, the header block one byte at a time
    // The tail is counted from the end of the reply, so its full size makes the trickle start at
    // the status line. The reply has 43 bytes, 38 of them header block, which alone takes about
    // 1.9 s.
    dripping.trickledTail = dripping.bytes.size();
    LoopbackServer server({dripping});
    PageRequest request = Request(server.Address("/slow-head"));
    // A limit on the time until the header block is complete would fire at 1 s, about halfway
    // through it. The test passes only if each arriving byte starts the wait anew.
    request.transport.stallLimit = 1s;
    EXPECT_EQ(Text(request.Perform()), "whole");
    EXPECT_FALSE(request.failure.has_value());
}

TEST(StallLimitTest, InterimAnswersCountAsMovement) {
    ServerReply interim{""};
    // Twenty interim answers and the final one make 21 pieces. Were interim answers not counted as
    // movement, the 1 s limit would fire after about ten of them.
    interim.pieces = std::vector<std::string>(20, "HTTP/1.1 100 Continue\r\n\r\n");
    interim.pieces.push_back(LoopbackServer::Response(200, "OK", "", "at last"));
    interim.piecePause = 100ms;  // 2.1 s in all
    LoopbackServer server({interim});
    PageRequest request = Request(server.Address("/interim"));
    request.transport.stallLimit = 1s;
    EXPECT_EQ(Text(request.Perform()), "at last");
    // The header text holds the final response alone: no trace of the twenty interim blocks, and
    // no blank line at its end.
    EXPECT_EQ(request.rawHeaders, "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n");
}

// The server sends half a header line and then falls silent with the connection open, so neither a
// finished header block nor a close can end the wait.
TEST(StallLimitTest, AStalledHeaderBlockStillEnds) {
    LoopbackServer server({ServerReply{"HTTP/1.1 200 OK\r\nX-Half: ", ServerReply::Then::Stall}});
    PageRequest request = Request(server.Address("/half"));
    request.transport.stallLimit = 300ms;
    // Both limits report the same failure, so the time taken has to tell them apart: with 60 s
    // here, an end within 10 s can only come from the stall limit.
    request.transport.overallLimit = 60s;
    const auto started = Clock::now();
    EXPECT_TRUE(request.Perform().empty());
    EXPECT_LT(Clock::now() - started, 10s) << "ended by the overall limit";
    EXPECT_EQ(request.failure, RequestFailure::NoAnswerInTime);
    EXPECT_TRUE(server.AwaitHangUps(1)) << "the request closed its connection";
}

// One way of framing a body that is a single byte over the cap; `reply` is the full response, byte
// for byte as the server sends it.
struct CapCase {
    const char* name;
    std::string reply;
};

class BodyCapTest : public testing::TestWithParam<CapCase> {};

// 262,144 bytes, or 40000 in hexadecimal. The chunked case below spells its chunk size out as
// 40001, so the two must change together.
constexpr std::size_t kSmallCap = 256 * 1024;

// The header block arrives whole, with a cookie in it, before the body proves too large. The
// outputs must still come back empty, as if nothing had been received.
TEST_P(BodyCapTest, ABodyOverTheCapIsNoAnswer) {
    LoopbackServer server({ServerReply{GetParam().reply}});
    PageRequest request = Request(server.Address("/big"));
    request.transport.bodyCap = kSmallCap;
    // The caller's own cookies are an input that a failed request must leave alone, neither
    // cleared nor joined by the reply's "big=1".
    request.cookies = "k=v";
    const ByteBuffer body = request.Perform();
    ExpectNoAnswer(request, body);
    EXPECT_EQ(request.cookies, "k=v");
    EXPECT_EQ(request.failure, RequestFailure::TooLarge);
    // The status is the one thing kept from the refused response, so a caller can tell it from a
    // server that never answered.
    EXPECT_EQ(request.lastStatus, 200);
}

// Stops short of the blank line so that a case can add header lines of its own: the
// until-the-close case adds just the blank line, the chunked one its Transfer-Encoding first.
const std::string kCookieAndType = "HTTP/1.1 200 OK\r\nSet-Cookie: big=1; path=/\r\n";

// A body's size can show in three ways: announced ahead by Content-Length, found out while reading
// until the close, or given by chunk sizes. Each case goes over by one byte, so a cap that is off
// by one in any framing fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyCapTest,
    testing::Values(
        CapCase{"AnnouncedLength",
                LoopbackServer::Response(200, "OK", "Set-Cookie: big=1; path=/\r\n",
                                         std::string(kSmallCap + 1, 'b'))},
        CapCase{"UntilTheClose", kCookieAndType + "\r\n" + std::string(kSmallCap + 1, 'b')},
        CapCase{"Chunked", kCookieAndType + "Transfer-Encoding: chunked\r\n\r\n40001\r\n" +
                               std::string(kSmallCap + 1, 'b') + "\r\n0\r\n\r\n"}),
    [](const testing::TestParamInfo<CapCase>& param) { return param.param.name; });

TEST(BodyCapTest, AnEndlessBodyIsStoppedAtTheCap) {
    ServerReply endless{"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n",
                        ServerReply::Then::Endless};
    endless.endless = std::string(64 * 1024, 'e');
    LoopbackServer server({endless});
    PageRequest request = Request(server.Address("/endless"));
    // 4 MiB is 64 of the 64 KiB pieces, so the cap is passed at about the 65th.
    request.transport.bodyCap = 4 << 20;
    const auto started = Clock::now();
    EXPECT_TRUE(request.Perform().empty());
    // Far below the 20 s overall limit that Request sets, so a request that read on until its time
    // ran out would fail here as well as on the failure named below.
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_EQ(request.failure, RequestFailure::TooLarge);
    EXPECT_TRUE(server.AwaitHangUps(1)) << "the transfer was stopped, not read to an end";
}

// The counterpart of the cases one byte over: together they fix the cap as inclusive. The server
// gives its replies in order, one framed by Content-Length and one by the close, and the fill
// letter shows which of them was read.
TEST(BodyCapTest, ABodyOfExactlyTheCapIsKept) {
    LoopbackServer server({Ok(std::string(kSmallCap, 'b')),
                           ServerReply{"HTTP/1.1 200 OK\r\n\r\n" + std::string(kSmallCap, 'c')}});
    for (const char fill : {'b', 'c'}) {
        PageRequest request = Request(server.Address("/cap"));
        request.transport.bodyCap = kSmallCap;
        EXPECT_EQ(Text(request.Perform()), std::string(kSmallCap, fill));
        EXPECT_FALSE(request.failure.has_value());
    }
}

// Reads the defaults from a fresh Transport, because Request replaces the time limits with short
// ones. The tests above set their own caps, so nothing else here would notice a changed default.
TEST(BodyCapTest, TheProgramsCapIsSixtyFourMebibytes) {
    EXPECT_EQ(PageRequest::Transport{}.bodyCap, std::size_t{64} << 20);
    EXPECT_EQ(PageRequest::Transport{}.overallLimit, 120s);
    EXPECT_EQ(PageRequest::Transport{}.stallLimit, 30s);
}

// `lengthLines` holds complete header lines, each with its line end, since the test puts it
// straight into the header block.
struct LengthCase {
    const char* name;
    std::string lengthLines;
    bool answer;
};

class ContentLengthTest : public testing::TestWithParam<LengthCase> {};

// The body is always the five bytes "hello", so a length of 5 fits it and the accepted cases can
// be read whole. The cookie line gives ExpectNoAnswer something that must have been dropped in the
// refused ones.
TEST_P(ContentLengthTest, ConflictingLengthsAreNoAnswer) {
    const LengthCase& c = GetParam();
    LoopbackServer server({ServerReply{"HTTP/1.1 200 OK\r\nSet-Cookie: n=1; path=/\r\n" +
                                       c.lengthLines + "\r\nhello"}});
    PageRequest request = Request(server.Address("/length"));
    const ByteBuffer body = request.Perform();
    if (c.answer) {
        EXPECT_EQ(Text(body), "hello");
        EXPECT_FALSE(request.failure.has_value());
    } else {
        ExpectNoAnswer(request, body);
        EXPECT_EQ(request.failure, RequestFailure::NotHttp);
    }
}

// In "5, 2" and in the lower-case pair the first value fits the body, so a reader that trusted the
// first length would return "hello" and fail. Repeating the same value is no conflict, whether on
// two lines or in one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentLengthTest,
    testing::Values(
        LengthCase{"TwoDifferentLines", "Content-Length: 2\r\nContent-Length: 5\r\n", false},
        LengthCase{"DifferentValuesInOneLine", "Content-Length: 5, 2\r\n", false},
        LengthCase{"LowerCaseSecondLine", "Content-Length: 5\r\ncontent-length: 4\r\n", false},
        LengthCase{"TwoEqualLines", "Content-Length: 5\r\nContent-Length: 5\r\n", true},
        LengthCase{"EqualValuesInOneLine", "Content-Length: 5, 5\r\n", true},
        LengthCase{"OneLine", "Content-Length: 5\r\n", true}),
    [](const testing::TestParamInfo<LengthCase>& param) { return param.param.name; });

TEST(RedirectRuleTest, AnUnspecifiedAddressIsNeverConnectedTo) {
    LoopbackServer server({Ok("reached")});
    LoopbackServer origin({LoopbackServer::Reply(
        302, "Found", "Location: http://0.0.0.0:" + std::to_string(server.Port()) + "/\r\n", "")});
    PageRequest redirected = Request(origin.Address("/go"));
    const ByteBuffer body = redirected.Perform();
    ExpectNoAnswer(redirected, body);
    // The same address gives two different failures: as a redirect target it is a refused redirect
    // with the 302 kept, while asked for directly it is a bad address.
    EXPECT_EQ(redirected.failure, RequestFailure::RedirectRefused);
    EXPECT_EQ(redirected.lastStatus, 302);

    PageRequest direct = Request("http://0.0.0.0:" + std::to_string(server.Port()) + "/");
    EXPECT_TRUE(direct.Perform().empty());
    EXPECT_EQ(direct.failure, RequestFailure::BadAddress);
    // Checked after both requests, so one count covers the two of them.
    EXPECT_EQ(server.RequestCount(), 0u);
}

// A redirect from a server at `origin.host` to one at `target.host`, each address playing the
// zone its case gives it.
struct Place {
    std::string host;
    AddressZone plays;
};

struct RedirectCase {
    const char* name;
    Place origin;
    Place target;
    bool allowed;
    // The host named in the Location line, when it is not the target's address.
    std::string locationHost = "";
    bool repetition = false;  // a "301 Moved" repeated by the routine, not followed by libcurl
};

class RedirectRuleTableTest : public testing::TestWithParam<RedirectCase> {};

// Both servers really listen on loopback, so the zones have to be played: `zoneOf` maps each
// address to the zone its case names, and the rule then decides as if the servers stood in
// different networks.
TEST_P(RedirectRuleTableTest, ARedirectMayNotMoveInward) {
    const RedirectCase& c = GetParam();
    // The target starts first because the origin's Location line needs its port.
    LoopbackServer target({Ok("inner service")}, std::nullopt, ListenAddress{c.target.host});
    const std::string named = c.locationHost.empty() ? c.target.host : c.locationHost;
    const std::string location = "http://" + named + ":" + std::to_string(target.Port());
    LoopbackServer origin(
        {c.repetition
             ? LoopbackServer::Reply(301, "Moved Permanently", "Location: " + location + "\r\n", "")
             : LoopbackServer::Reply(302, "Found", "Location: " + location + "/p\r\n", "")},
        std::nullopt, ListenAddress{c.origin.host});
    PageRequest request = Request(origin.Address("/p"));
    request.noRedirect = c.repetition;
    // The case is captured by value, so the function does not depend on the lifetime of anything
    // in the test body.
    request.transport.zoneOf = [c](const IpAddress& address) {
        for (const Place& place : {c.origin, c.target}) {
            if (address.family == IpAddress::Family::V4 &&
                std::to_string(address.bytes[0]) + "." + std::to_string(address.bytes[1]) + "." +
                        std::to_string(address.bytes[2]) + "." + std::to_string(address.bytes[3]) ==
                    place.host) {
                return place.plays;
            }
        }
        return ZoneOf(address);
    };
    const ByteBuffer body = request.Perform();
    if (c.allowed) {
        EXPECT_EQ(Text(body), "inner service");
        EXPECT_EQ(target.RequestCount(), 1u);
        EXPECT_FALSE(request.failure.has_value());
    } else {
        ExpectNoAnswer(request, body);
        // An empty body alone would not do: a request that reached the inner service and then
        // dropped the answer would already have had its effect there.
        EXPECT_EQ(target.RequestCount(), 0u) << "the inner service was never reached";
        EXPECT_EQ(request.failure, RequestFailure::RedirectRefused);
        EXPECT_EQ(request.lastStatus, c.repetition ? 301 : 302);
    }
    // The origin is asked once whether the move is allowed or refused; a refusal does not lead to
    // another try.
    EXPECT_EQ(origin.RequestCount(), 1u);
}

using enum AddressZone;

INSTANTIATE_TEST_SUITE_P(
    Cases, RedirectRuleTableTest,
    testing::Values(
        RedirectCase{"PublicToLoopback", {"127.0.0.1", Public}, {"127.0.0.2", Loopback}, false},
        RedirectCase{"PublicToPrivate", {"127.0.0.1", Public}, {"127.0.0.2", Private}, false},
        RedirectCase{"PublicToLinkLocal", {"127.0.0.1", Public}, {"127.0.0.2", LinkLocal}, false},
        RedirectCase{"PrivateToLoopback", {"127.0.0.1", Private}, {"127.0.0.2", Loopback}, false},
        RedirectCase{
            "LinkLocalToLoopback", {"127.0.0.1", LinkLocal}, {"127.0.0.2", Loopback}, false},
        RedirectCase{"PublicToPublic", {"127.0.0.1", Public}, {"127.0.0.2", Public}, true},
        RedirectCase{"PrivateToPublic", {"127.0.0.1", Private}, {"127.0.0.2", Public}, true},
        RedirectCase{"PrivateToPrivate", {"127.0.0.1", Private}, {"127.0.0.2", Private}, true},
        RedirectCase{"PrivateToLinkLocal", {"127.0.0.1", Private}, {"127.0.0.2", LinkLocal}, true},
        RedirectCase{"LoopbackToLoopback", {"127.0.0.1", Loopback}, {"127.0.0.2", Loopback}, true},
        RedirectCase{"LoopbackToPrivate", {"127.0.0.1", Loopback}, {"127.0.0.2", Private}, true},
        RedirectCase{"ANameThatResolvesInward",
                     {"127.0.0.2", Public},
                     {"127.0.0.1", Loopback},
                     false,
                     "inward.localhost"},
        RedirectCase{
            "ARepetitionInward", {"127.0.0.1", Public}, {"127.0.0.2", Loopback}, false, "", true},
        RedirectCase{"ARepetitionBetweenLoopbackAddresses",
                     {"127.0.0.1", Loopback},
                     {"127.0.0.2", Loopback},
                     true,
                     "",
                     true}),
    [](const testing::TestParamInfo<RedirectCase>& param) { return param.param.name; });

// Cookies of a host of their own under the "localhost" names that libcurl resolves to loopback,
// so that no other test's cookies share it.
std::string SprayHost(const std::string& name) {
    return name + ".localhost";
}

// Covers the numbers from `from` up to but not including `from + count`: ("c", 40, 40) gives c40
// to c79. Path=/ makes the cookies go out with later requests to other paths of the host.
std::string SetCookieLines(const std::string& prefix, int from, int count) {
    std::string lines;
    for (int i = from; i < from + count; ++i) {
        lines += "Set-Cookie: " + prefix + std::to_string(i) + "=v; Path=/\r\n";
    }
    return lines;
}

// Collects names from the Cookie lines of a raw request, without their order. For "Cookie: a=1;
// b=2" the items are " a=1" and " b=2"; the leading blank is cut, then everything from the "=" on,
// which leaves a and b.
std::set<std::string> CookieNamesSent(const std::string& rawRequest) {
    std::set<std::string> names;
    for (const std::string& line : LinesNamed(rawRequest, "Cookie")) {
        std::string rest = line.substr(line.find(':') + 1);
        for (std::size_t from = 0; from < rest.size();) {
            std::size_t end = rest.find(';', from);
            // The last cookie has no semicolon after it, so its item runs to the end of the line,
            // and the step past `end` then finishes the loop.
            end = end == std::string::npos ? rest.size() : end;
            std::string item = rest.substr(from, end - from);
            item.erase(0, item.find_first_not_of(' '));
            names.insert(item.substr(0, item.find('=')));
            from = end + 1;
        }
    }
    return names;
}

// Two replies of 40 cookies make 80, so the oldest 30 must go: c0 to c29 are dropped and c30 to
// c79 remain. The third request shows what is left by what it sends.
TEST(CookieStoreBoundTest, AHostKeepsItsNewestFiftyCookies) {
    LoopbackServer server({Ok("first", SetCookieLines("c", 0, 40)),
                           Ok("second", SetCookieLines("c", 40, 40)), Ok("read")});
    const std::string host =
        "http://" + SprayHost("per-host") + ":" + std::to_string(server.Port());
    PageRequest first = Request(host + "/one");
    EXPECT_EQ(Text(first.Perform()), "first");
    PageRequest second = Request(host + "/two");
    EXPECT_EQ(Text(second.Perform()), "second");
    // The second request reports just the cookies of its own answer, in the order received, each
    // followed by "; ", the last one too.
    std::string received;
    for (int i = 40; i < 80; ++i) {
        received += "c" + std::to_string(i) + "=v; ";
    }
    EXPECT_EQ(second.receivedCookies, received) << "what the caller receives is not bounded";
    Request(host + "/three").Perform();

    // Stops the test here when a request is missing, since the index below would otherwise read
    // past the end.
    ASSERT_EQ(server.RequestCount(), 3u);
    std::set<std::string> expected;
    for (int i = 30; i < 80; ++i) {
        expected.insert("c" + std::to_string(i));
    }
    EXPECT_EQ(CookieNamesSent(server.Requests()[2]), expected);
}

TEST(CookieStoreBoundTest, ACookieOverFourKilobytesIsNotStored) {
    // The limit counts name and value together: 4 + 4092 is 4096 and fits, while 4 + 4093 is one
    // byte too many. Both come in one reply, so the stored one proves that the reply's cookies
    // were taken in.
    const std::string fits = "Set-Cookie: fits=" + std::string(4096 - 4, 'f') + "; Path=/\r\n";
    const std::string over = "Set-Cookie: over=" + std::string(4096 - 4 + 1, 'o') + "; Path=/\r\n";
    LoopbackServer server({Ok("set", fits + over), Ok("read")});
    const std::string host = "http://" + SprayHost("large") + ":" + std::to_string(server.Port());
    Request(host + "/set").Perform();
    Request(host + "/read").Perform();
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(CookieNamesSent(server.Requests()[1]), std::set<std::string>{"fits"});
}

TEST(CookieStoreBoundTest, TheWholeStoreKeepsAtMostThreeThousandTheNewestFirst) {
    LoopbackServer server([](const std::string& request) {
        if (request.find("/set") == std::string::npos) {
            return Ok("read");
        }
        // Fifty is what a single host may keep, so the bound for each host removes nothing and any
        // loss comes from the bound on the whole store.
        return Ok("set", SetCookieLines("k", 0, 50));
    });
    const auto hostAddress = [&server](int host) {
        return "http://" + SprayHost("total-" + std::to_string(host)) + ":" +
               std::to_string(server.Port());
    };
    // 61 × 50 is 50 over the bound, just the share of one host.
    constexpr int kHosts = 61;  // 3,050 cookies
    for (int host = 0; host < kHosts; ++host) {
        Request(hostAddress(host) + "/set").Perform();
    }
    std::vector<std::size_t> sent;
    // Reading waits until every host has stored its cookies; a count taken in between would miss
    // what later hosts push out.
    for (int host = 0; host < kHosts; ++host) {
        Request(hostAddress(host) + "/read").Perform();
        sent.push_back(CookieNamesSent(server.Requests().back()).size());
    }
    EXPECT_EQ(sent.front(), 0u) << "the oldest host's cookies went first";
    EXPECT_EQ(sent.back(), 50u) << "the newest host's cookies stayed";
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end())) << "older hosts lost more";
    // The start value is a size_t so that the sum is kept in that type and not in int.
    EXPECT_LE(std::accumulate(sent.begin(), sent.end(), std::size_t{0}), 3000u);
}

}  // namespace
}  // namespace varnel::test
