// What of a response counts: interim answers (1xx) before the final one and the trailer of a
// chunked body are not part of the header text, set no cookie and name no location; a chunked
// body that arrived whole is a page, whatever becomes of the connection afterwards.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/page_request.h"
#include "tests/net/request_test_support.h"
#include "tests/support/loopback_server.h"

namespace varnel::test {
namespace {

// Typed as the optional it is compared with, so that a failed comparison sets the failure met
// against none.
const std::optional<RequestFailure> kNoFailure;

// The shared cookie store lives as long as the process, and every loopback server is the same
// host to it: each test keeps its cookies under a path of its own.
constexpr std::string_view kEarlyHints =
    "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n"
    "Set-Cookie: early=1; Path=/interim\r\n\r\n";
// This cookie names no path. A store that took it would file it under the directory of the
// request, /interim, and the follow-up request would show it.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\nSet-Cookie: go=1\r\n\r\n";
// Used both in the answer sent and in the headers expected, so the two cannot drift apart.
const std::string kFinalCookie = "Set-Cookie: final=1; Path=/interim\r\n";

struct InterimCase {
    const char* name;
    std::string interims;
};

class InterimAnswerTest : public testing::TestWithParam<InterimCase> {
  protected:
    // The interim blocks and the final response go out as one run of bytes, so the client has to
    // find by itself where the final header block begins.
    ServerReply Answer() const {
        return ServerReply{GetParam().interims +
                           LoopbackServer::Response(200, "OK", kFinalCookie, "page")};
    }
    // The header text a request should report: the final status line and its fields, without the
    // empty line that closes them. The length 4 is that of "page".
    const std::string finalHeaders_ =
        "HTTP/1.1 200 OK\r\n" + kFinalCookie + "Content-Length: 4\r\n";
};

// No cookie text is set on the request, so its cookies go to the shared store. What the store kept
// cannot be seen in the first request; the second one shows it by the Cookie line it sends.
TEST_P(InterimAnswerTest, TheSharedStoreKeepsOnlyTheFinalAnswersCookies) {
    LoopbackServer server({Answer(), Ok("again")});
    PageRequest request = Request(server.Address("/interim/" + std::string(GetParam().name)));
    EXPECT_EQ(Text(request.Perform()), "page");
    EXPECT_EQ(request.failure, kNoFailure);
    EXPECT_EQ(request.rawHeaders, finalHeaders_);
    EXPECT_EQ(request.receivedCookies, "final=1; ");
    // With no Location field in the answer, location holds the whole header text.
    EXPECT_EQ(request.location, request.rawHeaders);

    // This path lies under /interim, where early=1 and twice=1 were set as well: had the store
    // taken them, they would be in the Cookie line beside final=1.
    Request(server.Address("/interim/next")).Perform();
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(LinesNamed(server.Requests()[1], "Cookie"),
              std::vector<std::string>{"Cookie: final=1"});
}

// With a cookie text of its own the request merges what it receives into that text: final=1 goes
// in front of the old k=v. The received text has lost its blank here, as MergeCookies leaves it,
// while the test above expects "final=1; ".
TEST_P(InterimAnswerTest, ACookieTextTakesOnlyTheFinalAnswersCookies) {
    LoopbackServer server({Answer()});
    PageRequest request = Request(server.Address("/interim/own"));
    request.cookies = "k=v";
    EXPECT_EQ(Text(request.Perform()), "page");
    EXPECT_EQ(request.rawHeaders, finalHeaders_);
    EXPECT_EQ(request.receivedCookies, "final=1;");
    EXPECT_EQ(request.cookies, "final=1; k=v");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterimAnswerTest,
    testing::Values(
        InterimCase{"EarlyHints", std::string(kEarlyHints)},
        InterimCase{"ContinueThenEarlyHints", std::string(kContinue) + std::string(kEarlyHints)},
        InterimCase{"EarlyHintsTwice", std::string(kEarlyHints) +
                                           "HTTP/1.1 103 Early Hints\r\nSet-Cookie: twice=1; "
                                           "Path=/interim\r\n\r\n"}),
    [](const testing::TestParamInfo<InterimCase>& param) { return param.param.name; });

// A chunked body "hello world" in two chunks, the last chunk, then `trailer` and the empty line
// that ends it.
std::string Chunked(std::string_view status, std::string_view headerLines,
                    std::string_view trailer) {
    // The sizes are hexadecimal byte counts, 6 for "hello " with its space and 5 for "world"; size
    // 0 marks the last chunk. Each line in `headerLines` and `trailer` must bring its own line
    // end, since none is added between them and what follows.
    return "HTTP/1.1 " + std::string(status) + "\r\n" + std::string(headerLines) +
           "Transfer-Encoding: chunked\r\n\r\n6\r\nhello \r\n5\r\nworld\r\n0\r\n" +
           std::string(trailer) + "\r\n";
}

const std::string kHeadCookie = "Set-Cookie: head=1; Path=/trailer\r\n";
// Built from kHeadCookie, so it must stay below it: constants of one file are initialized in the
// order they are written. The same holds for kWholePage further down.
const std::string kChunkedHeaders =
    "HTTP/1.1 200 OK\r\n" + kHeadCookie + "Transfer-Encoding: chunked\r\n";

struct TrailerCase {
    const char* name;
    std::string trailer;
};

class TrailerTest : public testing::TestWithParam<TrailerCase> {};

// The response is the same in each case but for its trailer, so the expected headers, location and
// cookies are the same too. Even the case with a Location field in its trailer expects location to
// hold just the header text.
TEST_P(TrailerTest, TheTrailerIsNoPartOfTheResponsesHeaders) {
    const std::string path = "/trailer/" + std::string(GetParam().name);
    LoopbackServer server(
        {ServerReply{Chunked("200 OK", kHeadCookie, GetParam().trailer)}, Ok("again")});
    PageRequest request = Request(server.Address(path));
    EXPECT_EQ(Text(request.Perform()), "hello world");
    EXPECT_EQ(request.failure, kNoFailure);
    EXPECT_EQ(request.rawHeaders, kChunkedHeaders);
    EXPECT_EQ(request.location, request.rawHeaders);
    EXPECT_EQ(request.receivedCookies, "head=1; ");

    // Asks for the same path again, which lies under /trailer: a late cookie taken from the
    // trailer would be sent here next to head=1.
    Request(server.Address(path)).Perform();
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(LinesNamed(server.Requests()[1], "Cookie"),
              std::vector<std::string>{"Cookie: head=1"});
}

// The same rule on the other way cookies take, the request's own text: nothing from the trailer
// may be merged into it.
TEST_P(TrailerTest, ACookieTextTakesNoCookieFromTheTrailer) {
    LoopbackServer server({ServerReply{Chunked("200 OK", kHeadCookie, GetParam().trailer)}});
    PageRequest request = Request(server.Address("/trailer/own"));
    request.cookies = "k=v";
    EXPECT_EQ(Text(request.Perform()), "hello world");
    EXPECT_EQ(request.rawHeaders, kChunkedHeaders);
    EXPECT_EQ(request.receivedCookies, "head=1;");
    EXPECT_EQ(request.cookies, "head=1; k=v");
}

// StatusLineLike has a colon, so it passes as a field although it begins like a status line; the
// test below sends the same kind of line without one. ContentLength gives 3 for a body of 11
// bytes, which must still arrive whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrailerTest,
    testing::Values(TrailerCase{"None", ""}, TrailerCase{"Field", "X-Checksum: 42\r\n"},
                    TrailerCase{"CookieWithoutSemicolon", "Set-Cookie: late=1\r\n"},
                    TrailerCase{"Cookie", "Set-Cookie: late=2; Path=/trailer\r\n"},
                    TrailerCase{"Location", "Location: http://elsewhere.invalid/\r\n"},
                    TrailerCase{"StatusLineLike", "HTTP/1.1 301 Moved: Permanently\r\n"},
                    TrailerCase{"ContentLength", "Content-Length: 3\r\n"},
                    TrailerCase{"Several",
                                "Set-Cookie: late=3\r\nX-A: 1\r\nContent-Location: /x\r\n"}),
    [](const testing::TestParamInfo<TrailerCase>& param) { return param.param.name; });

// libcurl ends the transfer at a trailer line without a colon, before the end of the trailer
// could arrive: an answer that is no well-formed HTTP, like one with such a header line.
TEST(TrailerTest, ATrailerLineWithoutAColonIsNoHttp) {
    for (const std::string trailer :
         {"HTTP/1.1 301 Moved Permanently\r\n", "X-A: 1\r\nNoColon\r\n"}) {
        LoopbackServer server({ServerReply{Chunked("200 OK", kHeadCookie, trailer)}});
        PageRequest request = Request(server.Address("/trailer/broken"));
        // The header block carries head=1, so a cookie text that is still empty afterwards shows
        // that nothing was taken from the response, not even from the headers that came before the
        // broken trailer.
        request.cookies = "";
        EXPECT_EQ(Text(request.Perform()), "") << trailer;
        EXPECT_EQ(request.failure, RequestFailure::NotHttp) << trailer;
        EXPECT_EQ(request.rawHeaders, "") << trailer;
        EXPECT_EQ(request.cookies, "") << trailer;
    }
}

TEST(TrailerTest, ATrailerNamingANewLocationMovesNoRepetition) {
    LoopbackServer target({Ok("arrived")});
    // The address has no path, so the "/a?b=1" that the target receives can only come from the
    // first request. It is repeated there with its own path and query, even with noRedirect set.
    const std::string bare = "http://127.0.0.1:" + std::to_string(target.Port());
    // The header and the trailer name different places. The name in the trailer ends in .invalid,
    // which is reserved and never resolves, so following it could not bring "arrived".
    LoopbackServer origin(
        {ServerReply{Chunked("301 Moved Permanently", "Location: " + bare + "\r\n",
                             "Location: http://elsewhere.invalid\r\n")}});
    PageRequest request = Request(origin.Address("/a?b=1"));
    request.noRedirect = true;
    EXPECT_EQ(Text(request.Perform()), "arrived");
    EXPECT_EQ(request.failure, kNoFailure);
    ASSERT_EQ(target.RequestCount(), 1u);
    EXPECT_TRUE(target.Requests()[0].starts_with("GET /a?b=1 HTTP/1.1\r\n"));
}

// Bytes of a chunked page and how its connection ends.
struct EndCase {
    const char* name;
    ServerReply reply;
};

class ChunkedEndTest : public testing::TestWithParam<EndCase> {};

// The body, its status and its cookie must come out the same however the connection ends: once the
// empty line after the trailer is in, a later reset or stall is no failure.
TEST_P(ChunkedEndTest, ABodyReceivedWholeIsAPage) {
    LoopbackServer server({GetParam().reply});
    PageRequest request = Request(server.Address("/whole"));
    request.cookies = "";
    EXPECT_EQ(Text(request.Perform()), "hello world");
    EXPECT_EQ(request.failure, kNoFailure);
    EXPECT_EQ(request.lastStatus, 200);
    EXPECT_EQ(request.rawHeaders, kChunkedHeaders);
    EXPECT_EQ(request.cookies, "head=1");
}

// Splits a reply in two, with `last` as a piece of its own after a pause, so that the client can
// have read all the rest before the bytes that complete the page arrive.
ServerReply EndingAfterAPause(std::string bytes, std::string last, ServerReply::Then then) {
    ServerReply reply{std::move(bytes), then};
    reply.pieces = {std::move(last)};
    reply.piecePause = 100ms;
    return reply;
}

const std::string kWholePage = Chunked("200 OK", kHeadCookie, "X-Checksum: 42\r\n");

// The last case cuts the final two bytes, the empty line that ends the trailer, off kWholePage and
// sends them as the last piece. The page is thus completed by that piece alone, right before the
// reset.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkedEndTest,
    testing::Values(
        EndCase{"Closed", {kWholePage}},
        EndCase{"ResetOnceReceived", {kWholePage, ServerReply::Then::ResetOnceReceived}},
        EndCase{"ResetWithoutTrailer",
                {Chunked("200 OK", kHeadCookie, ""), ServerReply::Then::ResetOnceReceived}},
        EndCase{"StalledAfterwards", {kWholePage, ServerReply::Then::Stall}},
        EndCase{"ResetAfterTheLastPiece",
                EndingAfterAPause(kWholePage.substr(0, kWholePage.size() - 2), "\r\n",
                                  ServerReply::Then::ResetOnceReceived)}),
    [](const testing::TestParamInfo<EndCase>& param) { return param.param.name; });

// More than the socket buffers hold: the reset may arrive while bytes are still to be read.
TEST(ChunkedEndTest, ALargeBodyReceivedWholeIsAPage) {
    // 4 << 20 is 4194304 bytes, which is 400000 in hexadecimal, the size written in front of the
    // chunk below. Change both together, or the body no longer matches its framing.
    const std::string chunk(4 << 20, 'b');
    LoopbackServer server({ServerReply{
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n400000\r\n" + chunk + "\r\n0\r\n\r\n",
        ServerReply::Then::ResetOnceReceived}});
    PageRequest request = Request(server.Address("/large"));
    const std::string body = Text(request.Perform());
    EXPECT_EQ(request.failure, kNoFailure);
    EXPECT_EQ(body.size(), chunk.size());
    // Compared as a plain truth, so that a failure does not print two texts of 4 MB.
    EXPECT_TRUE(body == chunk);
}

class ChunkedCutShortTest : public testing::TestWithParam<EndCase> {};

// Until the empty line that ends the trailer arrives the body is not whole: no page, but the
// header block, which did arrive whole, is the response.
TEST_P(ChunkedCutShortTest, ABodyCutShortIsNoPage) {
    LoopbackServer server({GetParam().reply});
    PageRequest request = Request(server.Address("/cut"));
    request.cookies = "";
    EXPECT_EQ(Text(request.Perform()), "");
    EXPECT_EQ(request.failure, RequestFailure::CutShort);
    // Unlike an answer that is no HTTP, which leaves the header text empty, a body cut short keeps
    // the headers, and head=1 is still merged into the cookie text.
    EXPECT_EQ(request.rawHeaders, kChunkedHeaders);
    EXPECT_EQ(request.cookies, "head=1");
}

// The first case keeps the line end after "world" and stops before the "0" of the last chunk. The
// other two take the final empty line off: one ends right there, the other goes on with one more
// trailer field and then ends, so a complete field line does not finish the body either.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkedCutShortTest,
    testing::Values(EndCase{"ResetBeforeTheLastChunk",
                            {kWholePage.substr(0, kWholePage.find("\r\n0\r\n") + 2),
                             ServerReply::Then::ResetOnceReceived}},
                    EndCase{"ResetInTheTrailer",
                            {kWholePage.substr(0, kWholePage.size() - 2),
                             ServerReply::Then::ResetOnceReceived}},
                    EndCase{"ClosedInTheTrailer",
                            {kWholePage.substr(0, kWholePage.size() - 2) + "Location: /x\r\n"}}),
    [](const testing::TestParamInfo<EndCase>& param) { return param.param.name; });

}  // namespace
}  // namespace varnel::test
