// What the empty result list says after a page load, read back through the toolkit: a page
// without hits, each way of getting no answer with the site under it, an error status, and the
// text during the load, against real servers on loopback.

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "search/empty_list_text.h"
#include "search/search_state.h"
#include "tests/support/loopback_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "tests/support/site_server.h"
#include "text/charset.h"
#include "ui/toolkit.h"

namespace varnel::test {
namespace {

using namespace std::chrono_literals;

// A site a search meets: its address, and what keeps it there.
struct Site {
    // Goes into `state_.siteAddress` as it stands. The test also takes the port for the expected
    // text from it.
    std::string address;
    // Owns whatever listens at the address, with its type erased so that a `LoopbackServer` and a
    // `RefusingPort` fit the same field. It is null where nothing has to be kept alive.
    std::shared_ptr<void> keep;
};

// A site with one canned reply. The server is returned together with its address because it would
// otherwise be destroyed at the end of this function, before the search connects.
Site Answering(int status, const std::string& reason, const std::string& body) {
    auto server = std::make_shared<LoopbackServer>(
        std::vector<ServerReply>{LoopbackServer::Reply(status, reason, "", body)});
    return Site{server->Address(""), server};
}

// Both `site` and `text` are functions because the cases are built when the tests are registered:
// the server starts only inside its own test, and its port is known only then.
struct EmptyListCase {
    std::string name;
    std::function<Site()> site;
    // The text the list shows, for the port the site listens on.
    std::function<std::string(const std::string& port)> text;
    // Cases that leave this out run with the defaults of `Transport`.
    Transport transport = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the object's raw bytes.
void PrintTo(const EmptyListCase& c, std::ostream* out) {
    *out << c.name;
}

std::string PortOf(const std::string& address) {
    return address.substr(address.rfind(':') + 1);
}

// Two lines, the reason in full-width brackets and then the site as host and port. The literals
// are UTF-8, so the whole text is converted to GBK to compare with what the list returns.
std::string NoAnswer(const std::string& reason, const std::string& site) {
    return Gbk("无法连接搜索网站（" + reason + "）\n" + site);
}

// Changes just these two limits. The default cap is 64 * 2^20 = 67108864 bytes, far above the
// small pages here. The too-large case sets 1000 against a body of 5000 and leaves 30 s, so that
// the size ends the load and not the clock.
Transport Limited(std::chrono::milliseconds stall, std::size_t bodyCap = 64u << 20) {
    Transport transport;
    transport.stallLimit = stall;
    transport.bodyCap = bodyCap;
    return transport;
}

std::vector<EmptyListCase> EmptyListCases() {
    return {
        {"PageWithoutHits", [] { return Answering(200, "OK", PageHtml({})); },
         [](const std::string&) { return Gbk("没有找到结果"); }},
        {"ErrorStatusWithoutHits", [] { return Answering(404, "Not Found", "<h1>404</h1>"); },
         [](const std::string&) { return Gbk("搜索网站返回错误 404"); }},
        {"ServerErrorWithoutHits", [] { return Answering(503, "Service Unavailable", "busy"); },
         [](const std::string&) { return Gbk("搜索网站返回错误 503"); }},
        {"Refused",
         [] {
             // The port object has to live through the search, so the site holds it just as it
             // would hold a server.
             auto port = std::make_shared<RefusingPort>();
             return Site{port->Address(""), port};
         },
         [](const std::string& port) { return NoAnswer("连接被拒绝", "127.0.0.1:" + port); }},
        {"NoSuchHost",
         [] {
             // The top-level name "invalid" is reserved and never resolves. The address has no
             // port, so the expected text shows 80, the default of http.
             return Site{"http://varnel-nowhere.invalid", nullptr};
         },
         [](const std::string&) { return NoAnswer("找不到网站", "varnel-nowhere.invalid:80"); }},
        {"NeverAnswers",
         [] {
             // The reply has no bytes and then stalls, so the 300 ms stall limit is what ends this
             // load.
             auto server = std::make_shared<LoopbackServer>(
                 std::vector<ServerReply>{{"", ServerReply::Then::Stall}});
             return Site{server->Address(""), server};
         },
         [](const std::string& port) { return NoAnswer("网站没有回应", "127.0.0.1:" + port); },
         Limited(300ms)},
        {"PageTooLarge", [] { return Answering(200, "OK", std::string(5000, 'x')); },
         [](const std::string& port) { return NoAnswer("页面过大", "127.0.0.1:" + port); },
         Limited(30s, 1000)},
        {"UntrustedCertificate",
         [] {
             // The page has no hits on purpose: if the certificate were accepted, the list would
             // say 没有找到结果 and the case would fail.
             auto server = std::make_shared<LoopbackServer>(
                 std::vector<ServerReply>{LoopbackServer::Reply(200, "OK", "", PageHtml({}))},
                 SelfSignedIdentity("127.0.0.1"));
             return Site{server->Address(""), server};
         },
         [](const std::string& port) { return NoAnswer("证书无效", "127.0.0.1:" + port); }},
    };
}

// GoogleTest builds a new fixture for each case, so no text or row is left over from the case
// before.
class EmptyListText : public ::testing::TestWithParam<EmptyListCase> {
  protected:
    SearchControls controls_ = BuildSearchWindow();
    SearchState state_;
};

TEST_P(EmptyListText, SaysWhyTheListIsEmpty) {
    // Must stay a local of the test: it keeps the server running until the search is over.
    const Site site = GetParam().site();
    state_.siteAddress = site.address;
    state_.transport = GetParam().transport;
    // The expectations read the list directly after this call, so they rely on the load having
    // ended when it returns.
    StartSearch(state_, controls_);
    EXPECT_EQ(ui::GetListRowCount(controls_.resultList), 0);
    EXPECT_EQ(ui::GetListEmptyText(controls_.resultList), GetParam().text(PortOf(site.address)));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which binds `name` in the case table.
INSTANTIATE_TEST_SUITE_P(Outcomes, EmptyListText, ::testing::ValuesIn(EmptyListCases()),
                         [](const auto& test) { return test.param.name; });

TEST(EmptyListTexts, SaySearchingWhileThePageLoads) {
    const SearchControls controls = BuildSearchWindow();
    SiteServer site;
    site.Serve(PageHtml({SiteHit{}}));
    // The answer has to come well after the timer's 150 ms, or the text would be read once the
    // load is over.
    site.AnswerAfter(400ms);
    SearchState state;
    state.siteAddress = site.Address();
    std::string during;
    // Set before `StartSearch`, because it fires from the event loop that runs while the page
    // loads. If it does not fire in that time, `during` stays empty and the comparison below
    // fails.
    QTimer::singleShot(150, [&] { during = ui::GetListEmptyText(controls.resultList); });
    StartSearch(state, controls);
    EXPECT_EQ(during, Gbk("正在搜索…（按 Esc 取消）"));
    EXPECT_EQ(ui::GetListRowCount(controls.resultList), 1);
}

TEST(EmptyListTexts, FirstSearchHintNamesTheWaysToSearch) {
    EXPECT_EQ(FirstSearchHint(), Gbk("输入关键字，按回车或点击“搜索”"));
}

// The list is written by hand, so a new `RequestFailure` value is covered only once it is added
// here.
TEST(EmptyListTexts, EveryFailureHasAReasonOfItsOwn) {
    const std::vector<RequestFailure> failures = {
        RequestFailure::BadAddress,     RequestFailure::NameNotFound,
        RequestFailure::Refused,        RequestFailure::ConnectTimeout,
        RequestFailure::NoAnswerInTime, RequestFailure::TlsRefused,
        RequestFailure::TooLarge,       RequestFailure::NotHttp,
        RequestFailure::CutShort,       RequestFailure::RedirectRefused,
        RequestFailure::Cancelled,      RequestFailure::ClientFailed,
        RequestFailure::ClientTooOld};
    // A set drops duplicates, so two failures sharing a name make it smaller than the list.
    std::set<std::string> names;
    for (const RequestFailure failure : failures) {
        names.insert(FailureReasonName(failure));
    }
    EXPECT_EQ(names.size(), failures.size());
    // The count alone would let a single empty name through, since it too is distinct.
    EXPECT_FALSE(names.contains(""));
    // None of the page loads above ends in a connect timeout, so its wording is checked here.
    EXPECT_EQ(FailureReasonName(RequestFailure::ConnectTimeout), Gbk("连接超时"));
}

// The address has a host and a port that could be shown, yet the expected text is the bare word
// without a second line.
TEST(EmptyListTexts, CancelledLoadSaysSoWithoutTheSite) {
    EXPECT_EQ(EmptyResultText({RequestFailure::Cancelled, 0}, "http://127.0.0.1:8808/?s=&p=1"),
              Gbk("已取消"));
}

}  // namespace
}  // namespace varnel::test
