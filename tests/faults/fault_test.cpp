// Servers that misbehave on purpose, met both by a page request on its own and by a whole search
// on the real main window, started by a click on "搜索": every case ends with the outcome the
// failure handling promises (an empty body, a named failure and an empty list for a request that
// gave no answer), within the limits, no descriptor left open, and a next search that works.

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/page_request.h"
#include "search/search_state.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/process_status.h"
#include "tests/support/refusing_port.h"
#include "tests/support/site_page.h"
#include "tests/support/unhurried_limits.h"
#include "text/charset.h"
#include "ui/controls.h"
#include "ui/list_view.h"

namespace varnel::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFiftyMegabytes = 50u << 20;
constexpr std::size_t kMostMovedRequests = 11 * 11;

std::vector<SiteHit> Hits(int count) {
    std::vector<SiteHit> hits(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        hits[static_cast<std::size_t>(i)].alt = "下载 Fault Case " + std::to_string(i);
    }
    return hits;
}

// A result page with three hits and no charset declaration: the page request returns it as sent.
const std::string& ThreeHitPage() {
    static const std::string page = PageHtml(Hits(3));
    return page;
}

std::string ResponseHead(std::size_t bodyBytes, const std::string& extraLines = "") {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + extraLines +
           "Content-Length: " + std::to_string(bodyBytes) + "\r\n\r\n";
}

// A running misbehaving site: its address (scheme, host and port) and what keeps it running.
struct Site {
    std::string address;
    std::shared_ptr<void> server;
    std::function<std::size_t()> requestCount;
    // Requests that reached a service the site must not be able to send the program to.
    std::function<std::size_t()> innerRequests = [] { return std::size_t{0}; };
};

Site Scripted(std::vector<ServerReply> replies) {
    auto server = std::make_shared<LoopbackServer>(std::move(replies));
    return Site{server->Address(""), server, [server] { return server->RequestCount(); }};
}

Site Answering(ServerReply reply) {
    return Scripted(std::vector<ServerReply>{std::move(reply)});
}

// The three-hit page, its last bytes one at a time far inside the stall limit, for longer than
// the overall limit.
Site DripsPastTheOverallLimit() {
    ServerReply dripping{ResponseHead(ThreeHitPage().size()) + ThreeHitPage()};
    dripping.trickle = 250ms;
    dripping.trickledTail = 40;  // 10 s
    return Answering(dripping);
}

// The header block one byte at a time, each inside the stall limit, then the page.
Site SlowHeaderBlock() {
    ServerReply slow{ResponseHead(ThreeHitPage().size())};
    slow.trickle = 50ms;
    slow.trickledTail = slow.bytes.size();
    slow.pieces = {ThreeHitPage()};
    return Answering(slow);
}

// Interim answers, each far inside the stall limit, for longer than it, then the page.
Site InterimAnswers() {
    ServerReply interim{""};
    interim.pieces = std::vector<std::string>(20, "HTTP/1.1 100 Continue\r\n\r\n");
    interim.pieces.push_back(ResponseHead(ThreeHitPage().size()) + ThreeHitPage());
    interim.piecePause = 100ms;
    return Answering(interim);
}

// Fifty new cookies with every answer, on a host of their own. They are small, so that libcurl
// would send far more than fifty of them if the store kept them.
Site CookieSpray() {
    auto answers = std::make_shared<int>(0);
    auto server = std::make_shared<LoopbackServer>([answers](const std::string&) {
        std::string lines;
        for (int i = 0; i < 50; ++i) {
            lines += "Set-Cookie: s" + std::to_string(*answers) + "x" + std::to_string(i) + "=" +
                     std::string(20, 'c') + "; Path=/\r\n";
        }
        ++*answers;
        return LoopbackServer::Reply(200, "OK", lines, ThreeHitPage());
    });
    return Site{"http://spray.localhost:" + std::to_string(server->Port()), server,
                [server] { return server->RequestCount(); }};
}

// A body without an end.
Site EndlessBody() {
    ServerReply endless{"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + ThreeHitPage(),
                        ServerReply::Then::Endless};
    endless.endless = std::string(64 * 1024, ' ');
    return Answering(endless);
}

Site ConflictingLengths() {
    return Answering(
        ServerReply{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(ThreeHitPage().size()) +
                    "\r\nContent-Length: 10\r\n\r\n" + ThreeHitPage()});
}

// A redirect from 127.0.0.1 to a server at `innerHost`, or to `location` when given; `forbidden`
// when the program may not follow it.
Site RedirectTo(bool forbidden, const std::string& innerHost, const std::string& location = "") {
    auto inner = std::make_shared<LoopbackServer>(
        std::vector<ServerReply>{LoopbackServer::Reply(200, "OK", "", ThreeHitPage())},
        std::nullopt, ListenAddress{innerHost});
    const std::string target =
        location.empty() ? inner->Address("") : location + ":" + std::to_string(inner->Port());
    auto origin = std::make_shared<LoopbackServer>(std::vector<ServerReply>{
        LoopbackServer::Reply(302, "Found", "Location: " + target + "/inner\r\n", "")});
    auto both = std::make_shared<
        std::pair<std::shared_ptr<LoopbackServer>, std::shared_ptr<LoopbackServer>>>(origin, inner);
    return Site{origin->Address(""), both, [origin] { return origin->RequestCount(); },
                [inner, forbidden] { return forbidden ? inner->RequestCount() : 0; }};
}

// 127.0.0.1 plays a public site.
AddressZone LoopbackOnePlaysPublic(const IpAddress& address) {
    return address.bytes[0] == 127 && address.bytes[3] == 1 ? AddressZone::Public : ZoneOf(address);
}

Site Refused() {
    auto port = std::make_shared<RefusingPort>();
    return Site{port->Address(""), port, {}};
}

// The header block and all but the last four bytes of the page at once, then those one a second.
Site Trickling() {
    ServerReply trickling{ResponseHead(ThreeHitPage().size()) + ThreeHitPage()};
    trickling.trickle = 1000ms;
    trickling.trickledTail = 4;
    return Scripted({trickling});
}

// Answers every request with a 301 to itself.
Site MovedForever() {
    auto port = std::make_shared<int>(0);
    auto server = std::make_shared<LoopbackServer>([port](const std::string&) {
        return LoopbackServer::Reply(301, "Moved Permanently",
                                     "Location: http://127.0.0.1:" + std::to_string(*port) + "\r\n",
                                     "moved");
    });
    *port = server->Port();
    return Site{server->Address(""), server, [server] { return server->RequestCount(); }};
}

std::string HundredLongHeaderLines() {
    std::string lines;
    for (int i = 0; i < 100; ++i) {
        std::string line = "X-Filler-" + std::to_string(i) + ": ";
        line.resize(100, 'y');
        lines += line + "\r\n";
    }
    return lines;
}

std::string FiftyMegabytePage() {
    const std::string hit = PageHtml(Hits(1));
    std::string page;
    page.reserve(kFiftyMegabytes);
    const std::string filler = "<!-- filler filler filler filler filler filler filler -->\n";
    while (page.size() + filler.size() + hit.size() <= kFiftyMegabytes) {
        page += filler;
    }
    page.resize(kFiftyMegabytes - hit.size(), '\n');
    return page + hit;
}

std::string RandomBytes(std::size_t count) {
    std::mt19937 random(20261218);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// Three hits whose names carry byte sequences that are not UTF-8, in a page declared UTF-8.
std::string InvalidUtf8Page() {
    std::vector<SiteHit> hits = Hits(3);
    hits[0].alt = "下载 Bad \xC3\x28 One";
    hits[1].alt = "下载 Bad \xED\xA0\x80 Two";
    hits[2].alt = "下载 Bad \xF8\x88\x80\x80\x80\xFF\xFE Three";
    return PageHtml(hits, "<meta charset=utf-8>\n");
}

std::string ZeroBytesEarlyPage() {
    return std::string("<html>\0\0", 8) + ThreeHitPage();
}

// What a failed request leaves: no body, and the outputs of a response without header lines.
void ExpectFailedRequest(const PageRequest& request, const ByteBuffer& body) {
    EXPECT_TRUE(body.empty());
    EXPECT_TRUE(request.rawHeaders.empty());
    EXPECT_TRUE(request.receivedCookies.empty());
    EXPECT_TRUE(request.location.empty());
}

// The limits of the suite's requests and searches: short, so that faults end in seconds.
Transport ShortLimits() {
    Transport transport;
    transport.connectTimeout = 2000ms;
    transport.stallLimit = 2s;
    transport.overallLimit = 20s;
    return transport;
}

struct FaultCase {
    std::string name;
    std::function<Site()> start;
    std::function<void(const PageRequest&, const ByteBuffer&, const Site&)> checkRequest;
    int rowsThroughSearch;
    // Words each row's name cell must hold, row by row, when rows are expected.
    std::vector<std::string> nameWords = {};
    // Why the request gives no answer; absent when it gives one.
    std::optional<RequestFailure> failure = std::nullopt;
    Transport transport = ShortLimits();
};

// Only the overall limit can end a request: the stall limit is the program's own.
Transport OnlyTheOverallLimit(std::chrono::milliseconds limit) {
    Transport transport = ShortLimits();
    transport.overallLimit = limit;
    transport.stallLimit = Transport{}.stallLimit;
    return transport;
}

Transport WithStallLimit(std::chrono::milliseconds limit) {
    Transport transport = ShortLimits();
    transport.stallLimit = limit;
    return transport;
}

Transport WithLoopbackOnePublic() {
    Transport transport = ShortLimits();
    transport.zoneOf = LoopbackOnePlaysPublic;
    return transport;
}

std::vector<FaultCase> FaultCases() {
    const auto failed = [](const PageRequest& request, const ByteBuffer& body, const Site&) {
        ExpectFailedRequest(request, body);
    };
    const auto whole = [](const std::string& page) {
        return [page](const PageRequest&, const ByteBuffer& body, const Site&) {
            EXPECT_EQ(body.size(), page.size());
            EXPECT_TRUE(body == ToBytes(page));
        };
    };
    // The header block arrived whole: it is the response, only the body is dropped.
    const auto headerOnly = [](const PageRequest& request, const ByteBuffer& body, const Site&) {
        EXPECT_TRUE(body.empty());
        const std::string head = ResponseHead(ThreeHitPage().size());
        EXPECT_EQ(request.rawHeaders, head.substr(0, head.size() - 2));
    };
    const std::vector<std::string> threeHits = {"Fault Case 0", "Fault Case 1", "Fault Case 2"};
    const std::string resetInBody =
        ResponseHead(ThreeHitPage().size()) + ThreeHitPage().substr(0, ThreeHitPage().size() / 2);
    return {
        {"ConnectionRefused", Refused, failed, 0, {}, RequestFailure::Refused},
        {"ResetInTheHeaders",
         [] {
             return Scripted(
                 {{"HTTP/1.1 200 OK\r\nContent-Type: text/ht", ServerReply::Then::Reset}});
         },
         failed,
         0,
         {},
         RequestFailure::CutShort},
        {"ResetInTheBody",
         [resetInBody] {
             return Scripted({{resetInBody, ServerReply::Then::Reset}});
         },
         headerOnly,
         0,
         {},
         RequestFailure::CutShort},
        {"AcceptsAndNeverAnswers",
         [] {
             return Scripted({{"", ServerReply::Then::Stall}});
         },
         failed,
         0,
         {},
         RequestFailure::NoAnswerInTime},
        {"TricklesOneByteASecond",
         Trickling,
         whole(ThreeHitPage()),
         3,
         {"Fault Case 0", "Fault Case 1", "Fault Case 2"},
         std::nullopt,
         WithStallLimit(10s)},
        {"NotHttp",
         [] { return Scripted({{"SSH-2.0-OpenSSH_9.2p1\r\n"}}); },
         failed,
         0,
         {},
         RequestFailure::NotHttp},
        {"HundredHeadersOfHundredCharacters",
         [] {
             return Scripted(
                 {LoopbackServer::Reply(200, "OK", HundredLongHeaderLines(), ThreeHitPage())});
         },
         [](const PageRequest& request, const ByteBuffer& body, const Site&) {
             EXPECT_TRUE(body == ToBytes(ThreeHitPage()));
             EXPECT_TRUE(request.rawHeaders.empty()) << "a block of 5000 characters or more";
             EXPECT_TRUE(request.location.empty());
         },
         3,
         {"Fault Case 0", "Fault Case 1", "Fault Case 2"}},
        {"MovedPermanentlyToItself",
         MovedForever,
         [](const PageRequest&, const ByteBuffer&, const Site& site) {
             EXPECT_GE(site.requestCount(), 2u);
             EXPECT_LE(site.requestCount(), kMostMovedRequests);
         },
         0,
         {},
         RequestFailure::RedirectRefused},
        {"FiftyMegabyteBody",
         [] {
             return Scripted({LoopbackServer::Reply(200, "OK", "Content-Type: text/html\r\n",
                                                    FiftyMegabytePage())});
         },
         [](const PageRequest&, const ByteBuffer& body, const Site&) {
             EXPECT_EQ(body.size(), kFiftyMegabytes);
         },
         1,
         {"Fault Case 0"}},
        {"BodyOfRandomBytes",
         [] { return Scripted({LoopbackServer::Reply(200, "OK", "", RandomBytes(64 * 1024))}); },
         whole(RandomBytes(64 * 1024)), 0},
        {"InvalidUtf8",
         [] { return Scripted({LoopbackServer::Reply(200, "OK", "", InvalidUtf8Page())}); },
         [](const PageRequest&, const ByteBuffer& body, const Site&) {
             EXPECT_NE(ToText(body).find("m-meta"), std::string::npos);
         },
         3,
         {"Bad", "Bad", "Bad"}},
        {"ZeroBytesEarlyInTheBody",
         [] { return Scripted({LoopbackServer::Reply(200, "OK", "", ZeroBytesEarlyPage())}); },
         whole(ZeroBytesEarlyPage()), 0},
        {"DripsPastTheOverallLimit",
         DripsPastTheOverallLimit,
         headerOnly,
         0,
         {},
         RequestFailure::NoAnswerInTime,
         OnlyTheOverallLimit(3s)},
        {"SlowHeaderBlock", SlowHeaderBlock, whole(ThreeHitPage()), 3, threeHits, std::nullopt,
         WithStallLimit(1s)},
        {"InterimAnswers", InterimAnswers, whole(ThreeHitPage()), 3, threeHits, std::nullopt,
         WithStallLimit(1s)},
        {"CookieSpray", CookieSpray,
         [](const PageRequest& request, const ByteBuffer& body, const Site& site) {
             EXPECT_TRUE(body == ToBytes(ThreeHitPage()));
             EXPECT_EQ(
                 std::count(request.receivedCookies.begin(), request.receivedCookies.end(), '='),
                 50)
                 << "what the caller receives is not bounded";
             for (int i = 0; i < 3; ++i) {
                 PageRequest(site.address + "/again").Perform();
             }
             const auto* server = static_cast<const LoopbackServer*>(site.server.get());
             const std::string last = server->Requests().back();
             EXPECT_LE(std::count(last.begin(), last.end(), '='), 50 + 2)
                 << "at most 50 cookies for the host";
         },
         3, threeHits},
        {"EndlessBody", EndlessBody, failed, 0, {}, RequestFailure::TooLarge},
        {"ConflictingLengths", ConflictingLengths, failed, 0, {}, RequestFailure::NotHttp},
        {"RedirectToUnspecified",
         [] { return RedirectTo(true, "127.0.0.1", "http://0.0.0.0"); },
         failed,
         0,
         {},
         RequestFailure::RedirectRefused},
        {"RedirectFromPublicToLoopback",
         [] { return RedirectTo(true, "127.0.0.2"); },
         failed,
         0,
         {},
         RequestFailure::RedirectRefused,
         WithLoopbackOnePublic()},
        {"RedirectBetweenLoopbackAddresses", [] { return RedirectTo(false, "127.0.0.2"); },
         whole(ThreeHitPage()), 3, threeHits},
    };
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {
  protected:
    static void Click(ui::Button button) { QTest::mouseClick(Widget(button), Qt::LeftButton); }

    // A search for "abc" started as the user starts it.
    static void SearchOn(MainWindowObjects& objects, const std::string& siteAddress) {
        objects.search.siteAddress = siteAddress;
        ui::SetEditText(objects.window.keywordEdit, "abc");
        Click(objects.window.searchButton);
    }

    static void ExpectNextSearchWorks(MainWindowObjects& objects) {
        LoopbackServer good({LoopbackServer::Reply(200, "OK", "", ThreeHitPage())});
        SearchOn(objects, good.Address(""));
        EXPECT_EQ(ui::GetListRowCount(objects.window.resultList), 3) << "the next search";
    }
};

// The longest a case may take: its limits, and some room.
std::chrono::milliseconds Bound(const Transport& transport) {
    return transport.overallLimit + 5s;
}

TEST_P(FaultTest, PageRequestReturnsWhatTheFailureHandlingSays) {
    const int descriptors = OpenDescriptorCount();
    {
        const Site site = GetParam().start();
        PageRequest request(site.address + "/?s=%61%62%63&p=1");
        request.transport = GetParam().transport;
        const auto started = std::chrono::steady_clock::now();
        const ByteBuffer body = request.Perform();
        EXPECT_LT(std::chrono::steady_clock::now() - started, Bound(GetParam().transport));
        EXPECT_EQ(request.failure, GetParam().failure);
        GetParam().checkRequest(request, body, site);
        EXPECT_EQ(site.innerRequests(), 0u) << "a service the site may not send the program to";
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_P(FaultTest, SearchOnTheMainWindowShowsWhatTheFailureHandlingSays) {
    MainWindowObjects objects;
    objects.search.transport = GetParam().transport;
    objects.search.matcher = RegexMatcher(UnhurriedLimits());  // the fifty megabytes included
    RunMainWindow(
        objects,
        [&] {
            ExpectNextSearchWorks(objects);  // the first search opens what every later one reuses
            // The window paints while the page loads, and Qt's painting threads come and go.
            const int descriptors = OpenDescriptorCountWithoutEventFds();
            {
                const Site site = GetParam().start();
                SearchOn(objects, site.address);
                const MainWindow& window = objects.window;
                EXPECT_EQ(ui::GetListRowCount(window.resultList), GetParam().rowsThroughSearch);
                EXPECT_EQ(ui::GetLabelText(window.pageLabel), Gbk("当前页数：1"));
                EXPECT_FALSE(ui::IsControlDisabled(window.nextPageButton));
                EXPECT_TRUE(ui::IsControlDisabled(window.previousPageButton));
                EXPECT_EQ(objects.search.requestUrl, site.address + "/?s=%61%62%63&p=1");
                const std::vector<std::string>& words = GetParam().nameWords;
                for (std::size_t row = 0; row < words.size(); ++row) {
                    const std::string name =
                        ui::GetListCellText(window.resultList, static_cast<int>(row) + 1, 1);
                    EXPECT_NE(name.find(words[row]), std::string::npos) << "row " << row + 1;
                }
                EXPECT_EQ(site.innerRequests(), 0u);
            }
            ExpectNextSearchWorks(objects);
            EXPECT_EQ(OpenDescriptorCountWithoutEventFds(), descriptors);
        },
        Bound(GetParam().transport) + 30s);
}

INSTANTIATE_TEST_SUITE_P(Servers, FaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace varnel::test
