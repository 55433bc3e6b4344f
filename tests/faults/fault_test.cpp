// Servers that misbehave on purpose, met both by a page request on its own and by a whole search
// through the result list: every case ends with the outcome the failure handling promises (an
// empty body and an empty list for a failed request), no descriptor left open, and a next search
// that works.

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
#include "tests/support/process_status.h"
#include "tests/support/refusing_port.h"
#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "text/charset.h"
#include "ui/toolkit.h"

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
};

Site Scripted(std::vector<ServerReply> replies) {
    auto server = std::make_shared<LoopbackServer>(std::move(replies));
    return Site{server->Address(""), server, [server] { return server->RequestCount(); }};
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

struct FaultCase {
    std::string name;
    std::function<Site()> start;
    std::function<void(const PageRequest&, const ByteBuffer&, const Site&)> checkRequest;
    int rowsThroughSearch;
    // Words each row's name cell must hold, row by row, when rows are expected.
    std::vector<std::string> nameWords = {};
};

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
    const std::string resetInBody =
        ResponseHead(ThreeHitPage().size()) + ThreeHitPage().substr(0, ThreeHitPage().size() / 2);
    return {
        {"ConnectionRefused", Refused, failed, 0},
        {"ResetInTheHeaders",
         [] {
             return Scripted(
                 {{"HTTP/1.1 200 OK\r\nContent-Type: text/ht", ServerReply::Then::Reset}});
         },
         failed, 0},
        {"ResetInTheBody",
         [resetInBody] {
             return Scripted({{resetInBody, ServerReply::Then::Reset}});
         },
         // The header block arrived whole: it is the response, only the body is dropped.
         [](const PageRequest& request, const ByteBuffer& body, const Site&) {
             EXPECT_TRUE(body.empty());
             const std::string head = ResponseHead(ThreeHitPage().size());
             EXPECT_EQ(request.rawHeaders, head.substr(0, head.size() - 2));
             EXPECT_EQ(request.failure, RequestFailure::CutShort);
         },
         0},
        {"AcceptsAndNeverAnswers",
         [] {
             return Scripted({{"", ServerReply::Then::Stall}});
         },
         failed, 0},
        {"TricklesOneByteASecond",
         Trickling,
         whole(ThreeHitPage()),
         3,
         {"Fault Case 0", "Fault Case 1", "Fault Case 2"}},
        {"NotHttp", [] { return Scripted({{"SSH-2.0-OpenSSH_9.2p1\r\n"}}); }, failed, 0},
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
        {"MovedPermanentlyToItself", MovedForever,
         [](const PageRequest&, const ByteBuffer&, const Site& site) {
             EXPECT_GE(site.requestCount(), 2u);
             EXPECT_LE(site.requestCount(), kMostMovedRequests);
         },
         0},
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
    };
}

class FaultTest : public ::testing::TestWithParam<FaultCase> {
  protected:
    static void SetUpTestSuite() {
        controls_ = BuildSearchWindow();
        ExpectNextSearchWorks();  // the first search opens what every later one reuses
    }

    static void ExpectNextSearchWorks() {
        LoopbackServer good({LoopbackServer::Reply(200, "OK", "", ThreeHitPage())});
        SearchState state;
        state.siteAddress = good.Address("");
        ui::SetEditText(controls_.keywordEdit, "abc");
        StartSearch(state, controls_);
        EXPECT_EQ(ui::GetListRowCount(controls_.resultList), 3) << "the next search";
    }

    static SearchControls controls_;
};

SearchControls FaultTest::controls_;

TEST_P(FaultTest, PageRequestReturnsWhatTheFailureHandlingSays) {
    const int descriptors = OpenDescriptorCount();
    {
        const Site site = GetParam().start();
        PageRequest request(site.address + "/?s=%61%62%63&p=1");
        request.transport.connectTimeout = 2000ms;
        request.transport.stallLimit = 2s;
        const ByteBuffer body = request.Perform();
        GetParam().checkRequest(request, body, site);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_P(FaultTest, SearchShowsWhatTheFailureHandlingSays) {
    const int descriptors = OpenDescriptorCount();
    {
        const Site site = GetParam().start();
        SearchState state;
        state.siteAddress = site.address;
        ui::SetEditText(controls_.keywordEdit, "abc");
        StartSearch(state, controls_);
        EXPECT_EQ(ui::GetListRowCount(controls_.resultList), GetParam().rowsThroughSearch);
        EXPECT_EQ(ui::GetLabelText(controls_.pageLabel), Gbk("当前页数：1"));
        EXPECT_FALSE(ui::IsControlDisabled(controls_.nextPageButton));
        EXPECT_TRUE(ui::IsControlDisabled(controls_.previousPageButton));
        EXPECT_EQ(state.requestUrl, site.address + "/?s=%61%62%63&p=1");
        const std::vector<std::string>& words = GetParam().nameWords;
        for (std::size_t row = 0; row < words.size(); ++row) {
            const std::string name =
                ui::GetListCellText(controls_.resultList, static_cast<int>(row) + 1, 1);
            EXPECT_NE(name.find(words[row]), std::string::npos) << "row " << row + 1;
        }
    }
    ExpectNextSearchWorks();
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Servers, FaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace varnel::test
