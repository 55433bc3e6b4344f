/*
 * Drives PageRequest against servers on the loopback interface and checks both sides of the
 * exchange. A typical test scripts a LoopbackServer with replies, builds a request with Request,
 * sets its input fields and calls Perform. It then compares the returned body, the bytes the
 * server recorded and the fields that Perform rewrote. Those fields carry state in both
 * directions: headers, cookies and postBytes are read and then updated in place, while rawHeaders,
 * location and receivedCookies describe the last response. Requests without cookie text also share
 * one cookie store, so what one test receives can reach a later one.
 */
#include "net/page_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/net/request_test_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/refusing_port.h"

namespace varnel::test {
namespace {

using namespace std::chrono_literals;

// A whole header line, name included but without a line break, so it can both close an expected
// header block and be compared with a line found in a recorded request.
constexpr std::string_view kFormType = "Content-Type: application/x-www-form-urlencoded";
// The agent the program presents itself with, written out as the system's own text.
constexpr std::string_view kAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; TOLVA; .NET CLR 2.0.50727; .NET CLR "
    "3.0.04506.648; .NET CLR 3.5.21022)";

// Compares the recorded request as one string, so an added header, a changed order or a different
// line break fails here. Host and User-Agent go out ahead of the block but are not part of it: the
// headers field afterwards holds just the four default lines, with no line break after the last
// one.
TEST(PageRequestWireTest, AnAddressAloneSendsExactlyTheFixedRequest) {
    LoopbackServer server({Ok("hello")});
    PageRequest request = Request(server.Address("/a?b=1"));
    EXPECT_EQ(Text(request.Perform()), "hello");

    const std::string url = server.Address("/a?b=1");
    const std::string block = "Referer: " + url + "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n" +
                              std::string(kFormType);
    ASSERT_EQ(server.RequestCount(), 1u);
    // The first line break of the closing pair ends the Content-Type line, the second is the empty
    // line that ends the head. A GET has no body, so nothing may follow.
    EXPECT_EQ(server.Requests()[0],
              "GET /a?b=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                  "\r\nUser-Agent: " + std::string(kAgent) + "\r\n" + block + "\r\n\r\n");
    EXPECT_EQ(request.headers, block);
    // The block keeps the line break of its last header line and loses the empty line after it.
    // The length checks near the limit of 5000 count in the same way.
    EXPECT_EQ(request.rawHeaders, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n");
    // The reply has no Location line, and in that case the field receives the whole header block
    // instead of an empty string.
    EXPECT_EQ(request.location, request.rawHeaders);
    EXPECT_EQ(request.receivedCookies, "");
}

// One input for the headers field and the block it must grow into. The name becomes part of the
// test's name, so it has to be unique within the suite and made of letters and digits.
struct HeaderCase {
    const char* name;
    std::string given;
    std::string expected;  // "$URL" stands for the address
};

class HeaderBlockTest : public testing::TestWithParam<HeaderCase> {};

// The same expected text is checked twice: in the field after Perform and in the bytes that went
// out. This ties the two together, so a default line that is sent but not recorded in the field,
// or the reverse, fails.
TEST_P(HeaderBlockTest, AppendsTheMissingDefaultLinesInOrder) {
    const HeaderCase& c = GetParam();
    LoopbackServer server({Ok("x")});
    PageRequest request = Request(server.Address("/h"));
    request.headers = c.given;
    request.Perform();

    std::string expected = c.expected;
    // The address holds the server's port, which a case built outside the test cannot know. Just
    // the first placeholder is replaced, so a case may use it once at most.
    if (const std::size_t at = expected.find("$URL"); at != std::string::npos) {
        expected.replace(at, 4, request.url);
    }
    EXPECT_EQ(request.headers, expected);
    ASSERT_EQ(server.RequestCount(), 1u);
    const std::string sent = HeadOf(server.Requests()[0]);
    // The leading line break and the trailing empty line anchor the match: the block must begin at
    // the start of a line and must be the last thing in the head.
    EXPECT_NE(sent.find("\r\n" + expected + "\r\n\r\n"), std::string::npos) << sent;
}

// The two defaults that come last. It begins with a line break so that it can follow either the
// Referer or the Accept line, whichever was appended before it.
const std::string kLanguageAndType = "\r\nAccept-Language: zh-cn\r\n" + std::string(kFormType);

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderBlockTest,
    testing::Values(
        HeaderCase{"AcceptGiven", "Accept: text/html",
                   "Accept: text/html\r\nReferer: $URL" + kLanguageAndType},
        // The presence tests are case-sensitive.
        HeaderCase{"LowerCaseAccept", "accept: text/html",
                   "accept: text/html\r\nReferer: $URL\r\nAccept: */*" + kLanguageAndType},
        HeaderCase{"AllButAccept",
                   "Referer: http://r.example/\r\nAccept-Language: en\r\nContent-Type: text/plain",
                   "Referer: http://r.example/\r\nAccept-Language: en\r\nContent-Type: "
                   "text/plain\r\nAccept: */*"},
        HeaderCase{"ExtraLine", "X-Extra: 1",
                   "X-Extra: 1\r\nReferer: $URL\r\nAccept: */*" + kLanguageAndType},
        // A line with an empty value goes out as it is, empty.
        HeaderCase{"EmptyValue",
                   "X-Empty:", "X-Empty:\r\nReferer: $URL\r\nAccept: */*" + kLanguageAndType},
        HeaderCase{"EmptyAccept", "Accept:", "Accept:\r\nReferer: $URL" + kLanguageAndType}),
    [](const testing::TestParamInfo<HeaderCase>& param) { return param.param.name; });

// libcurl by default folds "/x/../y/./z" into "/y/z" before sending, so this fails if that folding
// is left on. The escape %41 must not be decoded to "A" either; the two bytes above 0x7F are the
// one part that changes.
TEST(PageRequestWireTest, ThePathGoesOutAsItIs) {
    LoopbackServer server({Ok("x")});
    Request(server.Address("/x/../y/./z?q=%41&r=\xD6\xD0")).Perform();
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(server.Requests()[0].starts_with("GET /x/../y/./z?q=%41&r=%D6%D0 HTTP/1.1\r\n"));
}

// Space, control characters, 0x7F and bytes from 0x80 up become %XX with capital hex digits. A
// percent sign is left alone, so "/p?q=a b&r=%41" turns into "/p?q=a%20b&r=%41" and not into
// "%2541". Printable characters such as quotes, braces and the backslash pass unchanged, as the
// last case shows.
TEST(PageRequestWireTest, WhatARequestLineCannotCarryIsPercentEncoded) {
    const struct {
        std::string path;
        std::string sent;
    } cases[] = {
        {"/with space", "/with%20space"},
        {"/p?q=a b&r=%41", "/p?q=a%20b&r=%41"},
        {"/\xD6\xD0/x?q=\xD6\xD0", "/%D6%D0/x?q=%D6%D0"},
        {"/tab\there?bell=\x07&del=\x7F", "/tab%09here?bell=%07&del=%7F"},
        {"/<\"{}|\\^`>?[]", "/<\"{}|\\^`>?[]"},
    };
    // Each case gets its own server, so the first recorded request belongs to that case.
    for (const auto& c : cases) {
        LoopbackServer server({Ok("x")});
        PageRequest request = Request(server.Address(c.path));
        EXPECT_EQ(Text(request.Perform()), "x") << c.path;
        ASSERT_EQ(server.RequestCount(), 1u) << c.path;
        EXPECT_TRUE(server.Requests()[0].starts_with("GET " + c.sent + " HTTP/1.1\r\n"))
            << server.Requests()[0].substr(0, server.Requests()[0].find("\r\n"));
        // The escaping is confined to the request line. The Referer line in the field still holds
        // the raw bytes of the address.
        EXPECT_TRUE(request.headers.starts_with("Referer: " + server.Address(c.path) + "\r\n"))
            << "the Referer is the address as given";
    }
}

// A CR or LF standing alone is dropped and the text on both sides joins: "X-A: 1\nX-B: 2" goes out
// as the single line "X-A: 1X-B: 2". A full CR LF pair in the headers field does separate lines,
// as the agent tests below rely on.
TEST(PageRequestWireTest, AStrayLineBreakStartsNoHeaderLineOfItsOwn) {
    LoopbackServer server({Ok("x")});
    PageRequest request = Request(server.Address("/"));
    request.cookies = "a=1\rX-Injected: 1";
    request.headers = "X-A: 1\nX-B: 2";
    request.Perform();
    ASSERT_EQ(server.RequestCount(), 1u);
    const std::string sent = HeadOf(server.Requests()[0]);
    EXPECT_EQ(LinesNamed(sent, "X-A"), std::vector<std::string>{"X-A: 1X-B: 2"});
    EXPECT_EQ(LinesNamed(sent, "Cookie"), std::vector<std::string>{"Cookie: a=1X-Injected: 1"});
}

// The agent is lifted out of the header block and trimmed, so the server sees one User-Agent line
// and not a second one from the block. Trimming covers plain spaces on both ends and the byte pair
// A1 A1, which is the full-width space in GBK; in the third case both kinds stand before the
// value.
TEST(PageRequestAgentTest, AUserAgentLineInAnyCaseGivesTheAgent) {
    for (const std::string line :
         {"uSeR-aGeNt:  Agent 7 ", "User-Agent:Agent 7", "User-Agent:\xA1\xA1 Agent 7\xA1\xA1",
          "USER-AGENT: Agent 7  "}) {
        LoopbackServer server({Ok("x")});
        PageRequest request = Request(server.Address("/"));
        request.headers = "X-First: 1\r\n" + line;
        request.Perform();
        ASSERT_EQ(server.RequestCount(), 1u);
        EXPECT_EQ(LinesNamed(server.Requests()[0], "User-Agent"),
                  std::vector<std::string>{"User-Agent: Agent 7"})
            << line;
        // The field keeps the agent line exactly as the caller wrote it, blanks included. Only
        // what is sent has the trimmed form.
        EXPECT_TRUE(request.headers.starts_with("X-First: 1\r\n" + line + "\r\nReferer: "));
    }
}

TEST(PageRequestAgentTest, WithoutAUserAgentLineTheFixedAgentIsSent) {
    LoopbackServer server({Ok("x")});
    PageRequest request = Request(server.Address("/"));
    request.headers = "X-Agent-Like: User-Agent";  // no "User-Agent:" in it
    request.Perform();
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(LinesNamed(server.Requests()[0], "User-Agent"),
              std::vector<std::string>{"User-Agent: " + std::string(kAgent)});
}

// With postBytes empty, postText is turned into bytes, sent and left behind in postBytes. Since
// bytes that are present win over the text, as SendsPostBytesAsTheyAre shows, a caller who reuses
// the object with a new postText has to clear postBytes first.
TEST(PageRequestPostTest, SendsPostTextWhenThereAreNoPostBytes) {
    LoopbackServer server({Ok("posted")});
    PageRequest request = Request(server.Address("/form"));
    request.method = RequestMethod::Post;
    request.postText = "a=1&b=2";
    EXPECT_EQ(Text(request.Perform()), "posted");
    ASSERT_EQ(server.RequestCount(), 1u);
    const std::string sent = server.Requests()[0];
    EXPECT_TRUE(sent.starts_with("POST /form HTTP/1.1\r\n"));
    EXPECT_EQ(BodyOf(sent), "a=1&b=2");
    // Seven is the length of "a=1&b=2". Expecting a list with one element also rules out a second
    // Content-Length line.
    EXPECT_EQ(LinesNamed(sent, "Content-Length"), std::vector<std::string>{"Content-Length: 7"});
    EXPECT_EQ(LinesNamed(sent, "Content-Type"), std::vector<std::string>{std::string(kFormType)});
    EXPECT_EQ(request.postBytes, ToBytes("a=1&b=2"));
}

// Exactly one Content-Type line may go out, the caller's. The second value has a name and nothing
// after it: it still counts as given, so the form type is not added, and the line is sent empty.
TEST(PageRequestPostTest, TheCallersContentTypeReplacesTheDefault) {
    for (const std::string line : {"Content-Type: text/plain", "Content-Type:"}) {
        LoopbackServer server({Ok("posted")});
        PageRequest request = Request(server.Address("/form"));
        request.method = RequestMethod::Post;
        request.postText = "a=1";
        request.headers = line;
        request.Perform();
        ASSERT_EQ(server.RequestCount(), 1u);
        EXPECT_EQ(LinesNamed(server.Requests()[0], "Content-Type"), std::vector<std::string>{line});
        EXPECT_EQ(BodyOf(server.Requests()[0]), "a=1");
    }
}

// Pins the numbers behind the enumerators, so that renumbering them stops the build. The runtime
// check covers the default method, which the many tests that never set one depend on.
TEST(PageRequestPostTest, TheMethodKeepsItsValues) {
    static_assert(static_cast<int>(RequestMethod::Get) == 0);
    static_assert(static_cast<int>(RequestMethod::Post) == 1);
    EXPECT_EQ(PageRequest().method, RequestMethod::Get);
}

// Bytes win over text when both are set. The zero byte in the middle and 0xFF show that the body
// is sent by its length and without any character conversion.
TEST(PageRequestPostTest, SendsPostBytesAsTheyAre) {
    LoopbackServer server({Ok("posted")});
    PageRequest request = Request(server.Address("/form"));
    request.method = RequestMethod::Post;
    request.postText = "ignored";
    request.postBytes = ByteBuffer{'a', 0, 0xFF, 'b'};
    request.Perform();
    ASSERT_EQ(server.RequestCount(), 1u);
    // The literal is split because a hex escape takes in every hex digit that follows, so "\xFFb"
    // would be read as one oversized character. The explicit length of 4 keeps the string from
    // ending at the zero byte.
    EXPECT_EQ(BodyOf(server.Requests()[0]), std::string("a\0\xFF"
                                                        "b",
                                                        4));
}

// Before a large POST body libcurl by itself adds "Expect: 100-continue" and waits for the
// server's consent. The body of 2 MiB, 2097152 bytes, is there to trigger that, and the check is
// that the header has been suppressed while the body still arrives in full.
TEST(PageRequestPostTest, ALargeBodyGoesWithoutExpect) {
    LoopbackServer server({Ok("posted")});
    PageRequest request = Request(server.Address("/big"));
    request.method = RequestMethod::Post;
    request.postText = std::string(2 << 20, 'z');
    EXPECT_EQ(Text(request.Perform()), "posted");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(LinesNamed(server.Requests()[0], "Expect").empty());
    EXPECT_EQ(BodyOf(server.Requests()[0]).size(), std::size_t{2} << 20);
}

// The method decides, not the presence of data. The text is not even converted: postBytes stays
// empty, unlike after a POST.
TEST(PageRequestGetTest, AGetCarriesNoBodyEvenWithPostText) {
    LoopbackServer server({Ok("x")});
    PageRequest request = Request(server.Address("/"));
    request.postText = "not sent";
    request.Perform();
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(BodyOf(server.Requests()[0]), "");
    EXPECT_TRUE(LinesNamed(server.Requests()[0], "Content-Length").empty());
    EXPECT_TRUE(request.postBytes.empty());
}

// Both lines have a semicolon after the value, which is where the value is cut off. Cookies meant
// for the shared store are set under /jar, because the store outlives a single request object:
// requests for other paths do not carry them, so tests that compare a whole request are
// undisturbed.
constexpr std::string_view kTwoCookies =
    "Set-Cookie: a=1; path=/jar\r\nSet-Cookie: b=2; HttpOnly\r\n";

// Absent cookie text selects the shared store. Received cookies are then listed with "; " after
// each one, the last included, and the cookies field stays absent instead of becoming an empty
// string.
TEST(PageRequestCookieTest, ReceivedCookiesWithTheSharedStore) {
    LoopbackServer server({Ok("x", kTwoCookies)});
    PageRequest request = Request(server.Address("/jar/two"));
    request.Perform();
    EXPECT_EQ(request.receivedCookies, "a=1; b=2; ");
    EXPECT_FALSE(request.cookies.has_value());
}

// An empty string is a different state from no value: it turns the shared store off but has
// nothing to send, so no Cookie line goes out. The two outputs also differ in form here.
// receivedCookies is "a=1;b=2;" without spaces, while the merged text is "a=1; b=2" with no
// separator at the end.
TEST(PageRequestCookieTest, PresentButEmptyCookiesBypassTheStoreAndTakeTheMerge) {
    LoopbackServer server({Ok("x", kTwoCookies)});
    PageRequest request = Request(server.Address("/jar/two"));
    request.cookies = "";
    request.Perform();
    EXPECT_EQ(request.receivedCookies, "a=1;b=2;");
    EXPECT_EQ(request.cookies, "a=1; b=2");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(LinesNamed(server.Requests()[0], "Cookie").empty());
}

// A cookie is taken as the text before the first semicolon of its line. "c=3" has none, so the
// entry is empty and only the separator "; " remains of it.
TEST(PageRequestCookieTest, ASetCookieLineWithoutSemicolonGivesAnEmptyEntry) {
    LoopbackServer server({Ok("x", "Set-Cookie: c=3\r\n")});
    PageRequest request = Request(server.Address("/jar/plain"));
    request.Perform();
    EXPECT_EQ(request.receivedCookies, "; ");
}

// Follows the merge through one case. The server's items come first, in the order received: "b=3",
// then the empty item. Of the old text "a=1; b=2", b is dropped because the server set it anew,
// and a=1 is appended. The Cookie line given in the headers takes no part in the merge and goes
// out as a line of its own, ahead of the cookie text.
TEST(PageRequestCookieTest, CookieTextIsSentAndMergedWithWhatTheServerSets) {
    LoopbackServer server({Ok("x", "Set-Cookie: b=3; path=/\r\nSet-Cookie: c=4\r\n")});
    PageRequest request = Request(server.Address("/"));
    request.cookies = "a=1; b=2";
    request.headers = "Cookie: z=9";
    request.Perform();
    // c=4 has no ";" after it and gives an empty item, which the merge keeps.
    EXPECT_EQ(request.cookies, "b=3; ; a=1");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(LinesNamed(server.Requests()[0], "Cookie"),
              (std::vector<std::string>{"Cookie: z=9", "Cookie: a=1; b=2"}));
}

// Cookies are not separated by port, so servers on the same loopback address see each other's. The
// order of the calls is the test: fill the store, read it, make two requests with cookie text of
// their own, then read the store again to see that neither of those two used or changed it.
TEST(PageRequestCookieTest, TheSharedStoreServesLaterRequestsWithoutCookieText) {
    LoopbackServer setter({Ok("set", "Set-Cookie: sid=abc; Path=/jar\r\n")});
    LoopbackServer reader({Ok("read", "Set-Cookie: private=1; Path=/jar\r\n")});
    Request(setter.Address("/jar/set")).Perform();

    Request(reader.Address("/jar/next")).Perform();  // also stores private=1
    PageRequest own = Request(reader.Address("/jar/next"));
    own.cookies = "";
    own.Perform();
    // This server's cookie arrives at a request with its own, empty cookie text. It must end up in
    // that text and not in the store, which the last request to the reader then shows.
    LoopbackServer setterOfOwn({Ok("own", "Set-Cookie: mine=1; Path=/jar\r\n")});
    PageRequest ownSetter = Request(setterOfOwn.Address("/jar/own"));
    ownSetter.cookies = "";
    ownSetter.Perform();
    Request(reader.Address("/jar/last")).Perform();

    // In order: the request that uses the store, the one with its own empty text, and the last one
    // using the store. The cookie lines are searched and not compared whole, because other tests
    // may have left cookies for /jar in the same store.
    const std::vector<std::string> requests = reader.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::vector<std::string> shared = LinesNamed(requests[0], "Cookie");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_NE(shared[0].find("sid=abc"), std::string::npos);
    EXPECT_TRUE(LinesNamed(requests[1], "Cookie").empty());
    const std::vector<std::string> last = LinesNamed(requests[2], "Cookie");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_NE(last[0].find("private=1"), std::string::npos);
    EXPECT_EQ(last[0].find("mine=1"), std::string::npos);
}

// The match is on the word within a line, not on the header's name, and a later match overrides an
// earlier one. Here "Content-Location: /other" therefore replaces the address from the Location
// line before it.
TEST(PageRequestLocationTest, TheLastLineContainingLocationGivesTheValue) {
    LoopbackServer server({LoopbackServer::Reply(
        302, "Found", "Location: http://h.example:8080/x\r\nContent-Location: /other\r\n",
        "moved")});
    PageRequest request = Request(server.Address("/"));
    request.noRedirect = true;
    EXPECT_EQ(Text(request.Perform()), "moved");  // not a 301: not repeated
    EXPECT_EQ(request.location, "/other");
    EXPECT_EQ(server.RequestCount(), 1u);
}

// The field is an output even when the server sends no Location line, so a value left from an
// earlier use of the object does not survive Perform.
TEST(PageRequestLocationTest, AStaleLocationIsReplacedByTheHeaderBlock) {
    LoopbackServer server({Ok("x")});
    PageRequest request = Request(server.Address("/"));
    request.location = "http://stale.example/";
    request.Perform();
    EXPECT_EQ(request.location, request.rawHeaders);
}

// Where the page is: on a plain or a TLS server, asked for at once or behind a plain server's
// 302, which the request follows by itself.
struct ArrivalCase {
    const char* name;
    bool secure;
    bool behindARedirect;
};

class PageRequestArrivalTest : public testing::TestWithParam<ArrivalCase> {
  protected:
    // Signs the page server's certificate and also supplies the certificate the request is told to
    // trust, so both must come from this one object.
    TestAuthority authority_;
};

TEST_P(PageRequestArrivalTest, ThePageIsAskedForAtItsPathAndItsHeadersAreKept) {
    const ArrivalCase& c = GetParam();
    LoopbackServer page({Ok("arrived")},
                        c.secure ? std::optional(authority_.Issue("127.0.0.1")) : std::nullopt);
    // Optional because the redirecting server exists in some cases only. It is created after the
    // page server, whose address goes into its reply, and has to stay alive until Perform returns.
    std::optional<LoopbackServer> origin;
    if (c.behindARedirect) {
        origin.emplace(std::vector{LoopbackServer::Reply(
            302, "Found", "Location: " + page.Address("/there?x=1") + "\r\n", "")});
    }
    PageRequest request =
        Request(c.behindARedirect ? origin->Address("/here") : page.Address("/there?x=1"));
    request.transport.trustedCertificates = authority_.CertificatePem();
    EXPECT_EQ(Text(request.Perform()), "arrived");
    ASSERT_EQ(page.RequestCount(), 1u);
    EXPECT_TRUE(page.Requests()[0].starts_with("GET /there?x=1 HTTP/1.1\r\n"));
    // After a redirect the field holds the final response's block alone. If the blocks were strung
    // together, it would start with the 302 line.
    EXPECT_TRUE(request.rawHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Places, PageRequestArrivalTest,
                         testing::Values(ArrivalCase{"PlainBehindARedirect", false, true},
                                         ArrivalCase{"OverTls", true, false},
                                         ArrivalCase{"OverTlsBehindAPlainRedirect", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// With noRedirect set, libcurl does not follow, yet a 301 is still repeated by PageRequest itself.
// The Location here is only scheme, host and port, so the original "/a?b=1" is carried over to the
// new server. The Referer remains the first address, and location ends as the second response's
// header block because that response has no Location line.
TEST(PageRequestRedirectTest, A301ToABareAddressIsRepeatedThereWithThePath) {
    LoopbackServer target({Ok("arrived")});
    const std::string bare = "http://127.0.0.1:" + std::to_string(target.Port());
    LoopbackServer origin(
        {LoopbackServer::Reply(301, "Moved Permanently", "Location: " + bare + "\r\n", "")});
    PageRequest request = Request(origin.Address("/a?b=1"));
    request.noRedirect = true;
    EXPECT_EQ(Text(request.Perform()), "arrived");
    ASSERT_EQ(target.RequestCount(), 1u);
    const std::string sent = target.Requests()[0];
    EXPECT_TRUE(sent.starts_with("GET /a?b=1 HTTP/1.1\r\n"));
    EXPECT_EQ(LinesNamed(sent, "Referer"),
              std::vector<std::string>{"Referer: " + origin.Address("/a?b=1")});
    EXPECT_EQ(request.location, request.rawHeaders);
    EXPECT_TRUE(request.rawHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
}

// The expected list has two equal lines: the cookie text is added again for the repeat, next to
// the line from the first request. One line, or three, would fail.
TEST(PageRequestRedirectTest, ARepeatedCookieTextGoesOutOnceMore) {
    LoopbackServer target({Ok("arrived")});
    const std::string bare = "http://127.0.0.1:" + std::to_string(target.Port());
    LoopbackServer origin({LoopbackServer::Reply(301, "Moved", "Location: " + bare + "\r\n", "")});
    PageRequest request = Request(origin.Address("/p"));
    request.noRedirect = true;
    request.cookies = "k=v";
    request.Perform();
    ASSERT_EQ(target.RequestCount(), 1u);
    EXPECT_EQ(LinesNamed(target.Requests()[0], "Cookie"),
              (std::vector<std::string>{"Cookie: k=v", "Cookie: k=v"}));
}

TEST(PageRequestRedirectTest, ASelf301LoopIsBounded) {
    // Declared before the server because the handler reads it by reference, so it must be
    // destroyed after the server. It can be filled only once the port is known, which has to
    // happen before the first request.
    std::string self;
    LoopbackServer server([&self](const std::string&) {
        // The server closes every connection; saying so keeps libcurl from reusing one that
        // is about to go, which under load costs a retry and shortens the redirect chain.
        return LoopbackServer::Reply(301, "Moved Permanently",
                                     "Location: " + self + "\r\nConnection: close\r\n",
                                     "still moved");
    });
    self = "http://127.0.0.1:" + std::to_string(server.Port());

    PageRequest own = Request(server.Address("/loop"));
    own.noRedirect = true;
    EXPECT_EQ(Text(own.Perform()), "still moved");  // the last response's body
    // One original request plus ten repeats. Reaching the bound is not a failure on this path: the
    // last 301 is returned with its body and its Location.
    EXPECT_EQ(server.RequestCount(), 11u);
    EXPECT_EQ(own.location, self);

    PageRequest automatic = Request(server.Address("/loop"));
    EXPECT_EQ(Text(automatic.Perform()), "");  // libcurl gives up after 10 redirects
    // libcurl's own following also stops after ten redirects, giving another 11 requests. Here the
    // limit counts as an error, so body and headers come back empty, in contrast to the loop
    // above.
    EXPECT_EQ(server.RequestCount(), 11u + 11u);
    EXPECT_EQ(automatic.rawHeaders, "");
}

// The 301 arrives whole, but no second request can be built from its Location. The outcome is that
// of a failed request: the headers of the 301 are not kept either, and the server is asked just
// once.
TEST(PageRequestRedirectTest, ALocationThatIsNoAddressEndsEmpty) {
    LoopbackServer server(
        {LoopbackServer::Reply(301, "Moved", "Location: ::no address here::\r\n", "")});
    PageRequest request = Request(server.Address("/x"));
    request.noRedirect = true;
    EXPECT_EQ(Text(request.Perform()), "");
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(request.rawHeaders, "");
    EXPECT_EQ(request.location, "");
}

// convert is the switch given to the request, converted the expected outcome. They differ where
// conversion is allowed but no usable declaration is found. headerLines are extra response
// headers, each with its own line break.
struct CharsetCase {
    const char* name;
    std::string body;
    std::string headerLines;
    bool convert;
    bool converted;
};

class CharsetTest : public testing::TestWithParam<CharsetCase> {};

// "中" in UTF-8 and in GBK.
constexpr std::string_view kMiddleUtf8 = "\xE4\xB8\xAD";
constexpr std::string_view kMiddleGbk = "\xD6\xD0";

// The position counts from 1 and names where the marker begins: for 499 the body has 498 fillers
// and the "c" of "charset" is character 499. Zero is not allowed, since position - 1 would wrap
// around to a huge length.
std::string MarkerAt(std::size_t position) {
    return std::string(position - 1, 'x') + "charset=utf-8" + std::string(kMiddleUtf8);
}

TEST_P(CharsetTest, ConvertsOnlyWhatDeclaresUtf8) {
    const CharsetCase& c = GetParam();
    LoopbackServer server({Ok(c.body, c.headerLines)});
    PageRequest request = Request(server.Address("/"));
    request.convertUtf8Body = c.convert;
    const std::string body = Text(request.Perform());
    if (c.converted) {
        std::string expected = c.body;
        // Three UTF-8 bytes become two GBK bytes, so the body gets shorter. A case marked as
        // converted must contain the character, otherwise find returns npos and replace throws.
        expected.replace(expected.find(kMiddleUtf8), kMiddleUtf8.size(), kMiddleGbk);
        EXPECT_EQ(body, expected);
    } else {
        EXPECT_EQ(body, c.body);
    }
}

// The limit applies to where the marker begins, not where it ends: starting at 499 it runs to
// character 511 and still counts, starting at 500 it does not. A declaration in the response
// headers is enough by itself, whatever the body holds. The spelling must be lower case in both
// places, and switching conversion off overrides both.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharsetTest,
    testing::Values(CharsetCase{"MarkerAt1", MarkerAt(1), "", true, true},
                    CharsetCase{"MarkerAt499", MarkerAt(499), "", true, true},
                    CharsetCase{"MarkerAt500", MarkerAt(500), "", true, false},
                    CharsetCase{"MarkerAt500AndInHeader", MarkerAt(500),
                                "Content-Type: text/html; charset=utf-8\r\n", true, true},
                    CharsetCase{"OnlyInHeader", std::string(kMiddleUtf8),
                                "Content-Type: text/html; charset=utf-8\r\n", true, true},
                    CharsetCase{"UpperCase", "charset=UTF-8" + std::string(kMiddleUtf8),
                                "Content-Type: text/html; charset=UTF-8\r\n", true, false},
                    CharsetCase{"ConversionOff", MarkerAt(1),
                                "Content-Type: text/html; charset=utf-8\r\n", false, false},
                    CharsetCase{"NoMarker", std::string(kMiddleUtf8), "", true, false}),
    [](const testing::TestParamInfo<CharsetCase>& param) { return param.param.name; });

// 0xFF can occur nowhere in valid UTF-8. It becomes one question mark and the "!" after it is
// kept, so a bad byte costs neither the rest of the body nor the whole page. The suite name does
// not clash with the parameterized one, which GoogleTest registers as Cases/CharsetTest.
TEST(CharsetTest, InvalidUtf8IsSubstitutedNotRefused) {
    LoopbackServer server({Ok("charset=utf-8\xFF!")});
    EXPECT_EQ(Text(Request(server.Address("/")).Perform()), "charset=utf-8?!");
}

// The replies are used in order, one per request. The third has no Content-Length, so its body is
// ended by the closing of the connection, and that close must not be taken for a transfer cut
// short. The first needs its explicit length because of the zero bytes.
TEST(PageRequestBodyTest, ZeroBytesAndEmptyBodiesComeBackAsTheyAre) {
    LoopbackServer server({Ok(std::string("a\0b\0", 4)), Ok(""),
                           ServerReply{"HTTP/1.1 200 OK\r\n\r\nuntil the close"}});
    EXPECT_EQ(Text(Request(server.Address("/")).Perform()), std::string("a\0b\0", 4));
    PageRequest empty = Request(server.Address("/"));
    EXPECT_EQ(Text(empty.Perform()), "");
    EXPECT_EQ(empty.rawHeaders, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n");
    EXPECT_EQ(Text(Request(server.Address("/")).Perform()), "until the close");
}

std::string ResponseWithHeaderBlockOf(std::size_t length) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    const std::string tail = "Set-Cookie: t=1; x\r\nContent-Length: 4\r\n";
    const std::string pad = "X-Pad: ";
    // The fixed parts take 17 + 39 + 7 characters and the line break after the padding 2 more, 65
    // in all, so a length of 4999 needs 4934 fillers. A length below 65 would wrap around, as the
    // arithmetic is unsigned. The empty line that ends the head is not counted.
    const std::string filler(length - status.size() - tail.size() - pad.size() - 2, 'p');
    return status + pad + filler + "\r\n" + tail + "\r\nbody";
}

// The longest block that still counts. The cookie stands behind the padding, so finding it in the
// merged text shows that the end of the block was read as well as its start.
TEST(PageRequestHeaderBlockTest, ABlockOf4999CharactersIsKept) {
    LoopbackServer server({ServerReply{ResponseWithHeaderBlockOf(4999)}});
    PageRequest request = Request(server.Address("/"));
    request.cookies = "";
    EXPECT_EQ(Text(request.Perform()), "body");
    EXPECT_EQ(request.rawHeaders.size(), 4999u);
    EXPECT_TRUE(request.rawHeaders.starts_with("HTTP/1.1 200 OK\r\nX-Pad: p"));
    EXPECT_TRUE(request.rawHeaders.ends_with("\r\nContent-Length: 4\r\n"));
    EXPECT_EQ(request.cookies, "t=1");
}

// One character more and the block is dropped as a whole, not shortened: no headers, no location,
// no received cookies, and the caller's cookie text stays unmerged. The body is not affected.
TEST(PageRequestHeaderBlockTest, ABlockOf5000CharactersCountsAsNone) {
    LoopbackServer server({ServerReply{ResponseWithHeaderBlockOf(5000)}});
    PageRequest request = Request(server.Address("/"));
    request.cookies = "k=v";
    EXPECT_EQ(Text(request.Perform()), "body");
    EXPECT_EQ(request.rawHeaders, "");
    EXPECT_EQ(request.location, "");
    EXPECT_EQ(request.receivedCookies, "");
    EXPECT_EQ(request.cookies, "k=v");
}

// Each fault gives an empty body, without a crash, a leak or a wait beyond the time limits.
struct FaultCase {
    const char* name;
    ServerReply reply;
};

class PageRequestFaultTest : public testing::TestWithParam<FaultCase> {};

// The stale value and the cookie text separate two rules for a failed exchange: outputs are
// emptied, while the caller's own cookies are left as they were, even though several of the
// replies contain a Set-Cookie line.
TEST_P(PageRequestFaultTest, GivesAnEmptyBody) {
    const FaultCase& c = GetParam();
    LoopbackServer server({c.reply});
    PageRequest request = Request(server.Address("/f"));
    request.receivedCookies = "stale";
    request.cookies = "k=v";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Text(request.Perform()), "");
    // In the stall cases the server never ends the exchange, so Perform has to return by its own
    // time limits. The steady clock keeps the measurement independent of changes to the system
    // time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // Whatever part of the response arrived, it counts as none.
    EXPECT_EQ(request.cookies, "k=v");
    EXPECT_EQ(request.receivedCookies, "");
    EXPECT_EQ(request.rawHeaders, "");
    EXPECT_EQ(request.location, "");
}

// What these replies have in common is that no complete final header block arrives.
// ClosedInTheHeaders has whole lines but lacks the empty line after them. InterimAnswerOnly does
// have that empty line, but a 100 response merely announces the real one, so its cookie must not
// be taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageRequestFaultTest,
    testing::Values(
        FaultCase{"ResetInTheHeaders",
                  {"HTTP/1.1 200 OK\r\nSet-Cookie: r=1\r\nContent-Ty", ServerReply::Then::Reset}},
        FaultCase{"ClosedInTheHeaders", {"HTTP/1.1 200 OK\r\nSet-Cookie: r=1\r\n"}},
        FaultCase{"StallInTheHeaders",
                  {"HTTP/1.1 200 OK\r\nSet-Cookie: r=1\r\n", ServerReply::Then::Stall}},
        FaultCase{"InterimAnswerOnly",
                  {"HTTP/1.1 100 Continue\r\nSet-Cookie: r=1\r\n\r\n", ServerReply::Then::Reset}},
        FaultCase{"StallBeforeAnswer", {"", ServerReply::Then::Stall}},
        FaultCase{"ResetBeforeAnswer", {"", ServerReply::Then::Reset}},
        FaultCase{"ClosedWithoutAnswer", {""}},
        FaultCase{"NotHttp", {"FOO 200 OK\r\nContent-Length: 2\r\n\r\nhi"}},
        FaultCase{"Garbage", {"\x01\x02\x03\r\n\r\n"}}),
    [](const testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

// A complete head, empty line included, that promises 100000 body bytes. The cases send 1000 or
// none, so the transfer is short in each of them.
const std::string kPartialHead =
    "HTTP/1.1 200 OK\r\nSet-Cookie: r=1; path=/\r\nContent-Length: 100000\r\n\r\n";

class PageRequestCutShortTest : public testing::TestWithParam<FaultCase> {};

// The body is dropped, but a header block that arrived whole is the response.
TEST_P(PageRequestCutShortTest, AWholeHeaderBlockIsAResponse) {
    LoopbackServer server({GetParam().reply});
    PageRequest request = Request(server.Address("/f"));
    request.cookies = "k=v";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Text(request.Perform()), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(request.rawHeaders,
              "HTTP/1.1 200 OK\r\nSet-Cookie: r=1; path=/\r\nContent-Length: 100000\r\n");
    // The same cookie that is ignored when the headers are incomplete is taken here: it is listed
    // as received and merged ahead of the caller's text, giving "r=1; k=v".
    EXPECT_EQ(request.receivedCookies, "r=1;");
    EXPECT_EQ(request.cookies, "r=1; k=v");
    EXPECT_EQ(request.location, request.rawHeaders);
}

// The last case sends no body byte at all. It marks the boundary to the fault cases above: the
// empty line after the headers is what makes the reply a response.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageRequestCutShortTest,
    testing::Values(FaultCase{"ResetMidBody",
                              {kPartialHead + std::string(1000, 'b'), ServerReply::Then::Reset}},
                    FaultCase{"ClosedMidBody", {kPartialHead + std::string(1000, 'b')}},
                    FaultCase{"StallMidBody",
                              {kPartialHead + std::string(1000, 'b'), ServerReply::Then::Stall}},
                    FaultCase{"ClosedRightAfterTheHeaders", {kPartialHead}}),
    [](const testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

// The decision to repeat rests on the header block alone. Losing the body of the 301, 9 bytes of a
// promised 500, must not turn the exchange into a failure.
TEST(PageRequestCutShortTest, ACutShort301IsRepeated) {
    LoopbackServer target({Ok("arrived")});
    const std::string bare = "http://127.0.0.1:" + std::to_string(target.Port());
    LoopbackServer origin({ServerReply{"HTTP/1.1 301 Moved Permanently\r\nLocation: " + bare +
                                           "\r\nContent-Length: 500\r\n\r\nonly part",
                                       ServerReply::Then::Reset}});
    PageRequest request = Request(origin.Address("/a?b=1"));
    request.noRedirect = true;
    EXPECT_EQ(Text(request.Perform()), "arrived");
    ASSERT_EQ(target.RequestCount(), 1u);
    EXPECT_TRUE(target.Requests()[0].starts_with("GET /a?b=1 HTTP/1.1\r\n"));
}

TEST(PageRequestStallTest, ABodyThatKeepsMovingIsReadWhole) {
    // The stall limit is about pauses and not about the total time: six characters at 300 ms each
    // take longer than any one pause, and every character has to start the wait afresh.
    ServerReply trickling = Ok("abcdef");
    trickling.trickle = 300ms;  // 1.8 s in all, every pause below the stall limit
    LoopbackServer server({trickling});
    PageRequest request = Request(server.Address("/slow"));
    EXPECT_EQ(Text(request.Perform()), "abcdef");
}

// Four ways to get no connection: a name under .invalid, which is reserved and never resolves, a
// port that refuses, a host with a space in it, and a port number above 65535. In each, the
// outputs are emptied and the header block is still completed, so the Referer line is present
// although nothing was sent.
TEST(PageRequestUnreachableTest, UnresolvableAndRefusedGiveEmptyOutputs) {
    const RefusingPort refusing;
    for (const std::string& url :
         {std::string("http://varnel-nowhere.invalid/x"), refusing.Address("/x"),
          std::string("http://bad host.example/x"), std::string("http://127.0.0.1:70000/x")}) {
        PageRequest request = Request(url);
        request.receivedCookies = "stale";
        request.location = "stale";
        request.rawHeaders = "stale";
        EXPECT_EQ(Text(request.Perform()), "") << url;
        EXPECT_EQ(request.receivedCookies, "") << url;
        EXPECT_EQ(request.rawHeaders, "") << url;
        EXPECT_EQ(request.location, "") << url;
        EXPECT_TRUE(request.headers.starts_with("Referer: " + url)) << url;
    }
}

// The address is longer than the 8000000 characters libcurl accepts for a string option, so the
// request fails while it is being set up. Unlike an unreachable server this happens before a field
// is written: no default headers, no conversion of postText, outputs not emptied. The odd spacing
// in "a = 1" would show it if the cookie text had been rewritten.
TEST(PageRequestUnreachableTest, ARequestThatCannotBeMadeLeavesEveryFieldAlone) {
    LoopbackServer server({Ok("x")});
    PageRequest request = Request(server.Address("/" + std::string(8'000'001, 'p')));
    request.headers = "X: 1";
    request.receivedCookies = "keep";
    request.location = "keep";
    request.rawHeaders = "keep";
    request.cookies = "a = 1";
    request.method = RequestMethod::Post;
    request.postText = "not taken";
    EXPECT_EQ(Text(request.Perform()), "");
    EXPECT_EQ(request.headers, "X: 1");
    EXPECT_TRUE(request.postBytes.empty());
    EXPECT_EQ(request.receivedCookies, "keep");
    EXPECT_EQ(request.location, "keep");
    EXPECT_EQ(request.rawHeaders, "keep");
    EXPECT_EQ(request.cookies, "a = 1");
    EXPECT_EQ(server.RequestCount(), 0u);
}

// The host name cannot be resolved, so an answer proves that the name was handed to the proxy. The
// request line carries the full address, the form HTTP prescribes towards a proxy.
TEST(PageRequestProxyTest, HttpGoesThroughAPresentProxy) {
    LoopbackServer proxy({Ok("from the proxy")});
    PageRequest request = Request("http://varnel-proxied.invalid/p?q=1");
    request.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    EXPECT_EQ(Text(request.Perform()), "from the proxy");
    ASSERT_EQ(proxy.RequestCount(), 1u);
    EXPECT_TRUE(
        proxy.Requests()[0].starts_with("GET http://varnel-proxied.invalid/p?q=1 HTTP/1.1\r\n"));
}

// libcurl assumes port 1080 for a proxy given without one, so port 80 has to be set explicitly by
// the code under test. The expected request line is the same full address form as with a stated
// port.
TEST(PageRequestProxyTest, AProxyWithoutAPortIsOnPort80) {
    // Held by pointer so that the construction can fail inside the try block and the server still
    // outlive it. Binding a port below 1024 often needs special rights; the skip macro returns
    // from the test, so the pointer is set in all code below.
    std::unique_ptr<LoopbackServer> proxy;
    try {
        proxy = std::make_unique<LoopbackServer>(std::vector<ServerReply>{Ok("from port 80")},
                                                 std::nullopt, ListenAddress{"127.80.0.1", 80});
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "port 80 cannot be bound here (it needs root): " << error.what();
    }
    PageRequest request = Request("http://varnel-proxied.invalid/p");
    request.proxy = "127.80.0.1";
    EXPECT_EQ(Text(request.Perform()), "from port 80");
    ASSERT_EQ(proxy->RequestCount(), 1u);
    EXPECT_TRUE(
        proxy->Requests()[0].starts_with("GET http://varnel-proxied.invalid/p HTTP/1.1\r\n"));
}

// Failing to apply the proxy has to end the request, because carrying on would reach the server
// directly. As with an address that is too long, the failure comes before any field is completed
// or emptied, and failure tells the caller that the client and not the server was the cause.
TEST(PageRequestProxyTest, AProxyThatCannotBeSetMakesNoRequest) {
    LoopbackServer server({Ok("direct")});
    PageRequest request = Request(server.Address("/p"));
    request.proxy = "127.0.0.1:" + std::string(8'000'001, '9');  // longer than libcurl takes
    request.headers = "X: 1";
    request.rawHeaders = "keep";
    EXPECT_EQ(Text(request.Perform()), "");
    EXPECT_EQ(server.RequestCount(), 0u) << "not sent around the proxy";
    EXPECT_EQ(request.failure, RequestFailure::ClientFailed);
    EXPECT_EQ(request.headers, "X: 1");
    EXPECT_EQ(request.rawHeaders, "keep");
}

// libcurl looks at these variables whenever no proxy option is set, so an absent proxy must be
// passed on as an explicit "none". The variables belong to the whole process; the body is stored
// first so that both are removed before anything is checked and later tests do not see them.
TEST(PageRequestProxyTest, AnAbsentProxyIgnoresTheEnvironment) {
    LoopbackServer proxy({Ok("from the proxy")});
    LoopbackServer server({Ok("direct")});
    const std::string proxyAddress = "http://127.0.0.1:" + std::to_string(proxy.Port());
    setenv("http_proxy", proxyAddress.c_str(), 1);
    setenv("all_proxy", proxyAddress.c_str(), 1);
    const std::string body = Text(Request(server.Address("/")).Perform());
    unsetenv("http_proxy");
    unsetenv("all_proxy");
    EXPECT_EQ(body, "direct");
    EXPECT_EQ(proxy.RequestCount(), 0u);
}

class PageRequestTlsTest : public testing::Test {
  protected:
    // Adds the test authority to what Request sets up. A request without it goes by the system's
    // certificates and refuses the servers of this suite, which UnverifiableServersGiveAnEmptyBody
    // uses for its third case.
    PageRequest Trusting(std::string url) const {
        PageRequest request = Request(std::move(url));
        request.transport.trustedCertificates = authority_.CertificatePem();
        return request;
    }
    TestAuthority authority_;
};

// The address is written out by hand to get the capital letters. If the scheme were compared
// literally, the request would miss the handling meant for https.
TEST_F(PageRequestTlsTest, TheSchemeIsTestedWithoutRegardToCase) {
    LoopbackServer server({Ok("secure")}, authority_.Issue("127.0.0.1"));
    const std::string address = "HTTPS://127.0.0.1:" + std::to_string(server.Port()) + "/s";
    EXPECT_EQ(Text(Trusting(address).Perform()), "secure");
}

// Each case breaks a single condition. The first certificate is not signed by the trusted
// authority, the second is signed by it but names another host, and the third is right in both
// respects but its authority is not trusted. The request count of 0 shows that the connection ends
// in the handshake, before the request with its headers and cookies is sent.
TEST_F(PageRequestTlsTest, UnverifiableServersGiveAnEmptyBody) {
    struct Case {
        const char* name;
        TlsIdentity identity;
        bool trustTestAuthority;
    };
    const Case cases[] = {
        {"self-signed", SelfSignedIdentity("127.0.0.1"), true},
        {"another host's certificate", authority_.Issue("other.example"), true},
        {"authority not in the system store", authority_.Issue("127.0.0.1"), false},
    };
    for (const Case& c : cases) {
        LoopbackServer server({Ok("should not be read")}, c.identity);
        PageRequest request =
            c.trustTestAuthority ? Trusting(server.Address("/")) : Request(server.Address("/"));
        EXPECT_EQ(Text(request.Perform()), "") << c.name;
        EXPECT_EQ(request.rawHeaders, "") << c.name;
        EXPECT_EQ(server.RequestCount(), 0u) << c.name;
    }
}

// The refused step from https to http counts as a failure of the whole request: the headers of the
// 302, which did arrive, are not handed out, and the plain server is never contacted.
TEST_F(PageRequestTlsTest, HttpsIsNeverRedirectedToHttpByTheClient) {
    LoopbackServer plain({Ok("plain")});
    LoopbackServer secure(
        {LoopbackServer::Reply(302, "Found", "Location: " + plain.Address("/p") + "\r\n", "")},
        authority_.Issue("127.0.0.1"));
    PageRequest request = Trusting(secure.Address("/"));
    EXPECT_EQ(Text(request.Perform()), "");
    EXPECT_EQ(plain.RequestCount(), 0u);
    EXPECT_EQ(request.rawHeaders, "");
}

// The proxy setting applies to plain http alone. Had it been used, the proxy would have recorded a
// CONNECT request, so its count of 0 shows that the connection was direct.
TEST_F(PageRequestTlsTest, AProxyIsNotUsedForHttps) {
    LoopbackServer proxy({Ok("from the proxy")});
    LoopbackServer secure({Ok("secure")}, authority_.Issue("127.0.0.1"));
    PageRequest request = Trusting(secure.Address("/"));
    request.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    EXPECT_EQ(Text(request.Perform()), "secure");
    EXPECT_EQ(proxy.RequestCount(), 0u);
}

// The proxy choice is made anew for each hop: the first goes through the proxy, the https target
// is reached directly, which is why the proxy sees one request and no CONNECT. The Referer line
// travels along unchanged, but the caller's Cookie line was meant for the first host and is left
// out for the second.
TEST_F(PageRequestTlsTest, ARedirectToHttpsLeavesTheProxy) {
    LoopbackServer secure({Ok("secure")}, authority_.Issue("127.0.0.1"));
    LoopbackServer proxy({LoopbackServer::Reply(
        302, "Found", "Location: " + secure.Address("/s?x=1") + "\r\n", "")});
    PageRequest request = Trusting("http://varnel-proxied.invalid/p");
    request.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    request.headers = "Cookie: own=1";
    EXPECT_EQ(Text(request.Perform()), "secure");
    ASSERT_EQ(proxy.RequestCount(), 1u);
    EXPECT_TRUE(
        proxy.Requests()[0].starts_with("GET http://varnel-proxied.invalid/p HTTP/1.1\r\n"));
    ASSERT_EQ(secure.RequestCount(), 1u);
    const std::string sent = secure.Requests()[0];
    EXPECT_TRUE(sent.starts_with("GET /s?x=1 HTTP/1.1\r\n"));
    EXPECT_EQ(LinesNamed(sent, "Referer"),
              std::vector<std::string>{"Referer: http://varnel-proxied.invalid/p"});
    EXPECT_TRUE(LinesNamed(sent, "Cookie").empty()) << "a Cookie line stays with its own site";
    EXPECT_TRUE(request.rawHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
}

// The server accepts the connection but never answers the TLS greeting. The connect limit must
// therefore span the handshake as well as the TCP connection, otherwise this request would not end
// at 500 ms.
TEST_F(PageRequestTlsTest, AStalledHandshakeEndsAtTheConnectLimit) {
    LoopbackServer silent({ServerReply{"", ServerReply::Then::Stall}});
    PageRequest request = Trusting("https://127.0.0.1:" + std::to_string(silent.Port()) + "/");
    request.transport.connectTimeout = 500ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Text(request.Perform()), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// The limits are set the other way round from what would hide a mistake: the stall limit of 200 ms
// is far below the connect limit of 2 s. If the silent handshake counted as a stall, Perform would
// return after about 200 ms; the lower bound of 1500 ms tells the two apart and leaves half a
// second for inexact timers.
TEST_F(PageRequestTlsTest, TheStallLimitWaitsForTheConnection) {
    LoopbackServer silent({ServerReply{"", ServerReply::Then::Stall}});
    PageRequest request = Trusting("https://127.0.0.1:" + std::to_string(silent.Port()) + "/");
    request.transport.connectTimeout = 2s;
    request.transport.stallLimit = 200ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Text(request.Perform()), "");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1500ms);  // the handshake had 2 s
}

}  // namespace
}  // namespace varnel::test
