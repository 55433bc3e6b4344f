// Hostile text in the keyword box, put there through Qt as a paste would: each is searched,
// percent-encoded in full, never refused, and the request reaches the server.

#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

#include <string>

#include "search/search_state.h"
#include "tests/support/loopback_server.h"
#include "tests/support/search_window.h"
#include "tests/support/site_page.h"
#include "ui/list_view.h"
#include "ui/qt_bridge.h"

namespace varnel::test {
namespace {

// Every byte as "%" and two upper-case hex digits.
std::string PercentEncoded(const QByteArray& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

std::string Repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

struct KeywordCase {
    std::string name;
    QString keyword;
    // The value of "s" in the request; empty means: the UTF-8 bytes of the keyword, encoded.
    std::string expectedValue;
};

std::vector<KeywordCase> KeywordCases() {
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("ab");
    return {
        {"TenThousandCharacters", QString(10000, QChar(0x661F)), Repeated("%E6%98%9F", 10000)},
        {"ControlCharacters", QStringLiteral("a\tb\x01\x1f\x7f\r\nc"), {}},
        {"CharactersGbkLacks", QStringLiteral(u"😀 中文 🎉"), "%3F%20%E4%B8%AD%E6%96%87%20%3F"},
        {"OnlySpaces", QStringLiteral("     "), "%20%20%20%20%20"},
        {"LoneSurrogate", lone, "%3F%61%62"},
        {"Empty", QString(), ""},
    };
}

class KeywordInputTest : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(KeywordInputTest, IsSearchedEncodedInFull) {
    const SearchControls controls = BuildSearchWindow();
    auto* edit = qobject_cast<QLineEdit*>(ui::ControlWidget(controls.keywordEdit));
    ASSERT_NE(edit, nullptr);
    edit->setText(GetParam().keyword);
    const std::string expected = GetParam().name == "ControlCharacters"
                                     ? PercentEncoded(edit->text().toUtf8())
                                     : GetParam().expectedValue;

    LoopbackServer server({LoopbackServer::Reply(200, "OK", "", PageHtml({{}}))});
    SearchState state;
    state.siteAddress = server.Address("");
    StartSearch(state, controls);

    ASSERT_EQ(server.RequestCount(), 1u);
    const std::string request = server.Requests().front();
    const std::string line = request.substr(0, request.find("\r\n"));
    EXPECT_EQ(line, "GET /?s=" + expected + "&p=1 HTTP/1.1");
    EXPECT_EQ(ui::GetListRowCount(controls.resultList), 1);
}

INSTANTIATE_TEST_SUITE_P(Keywords, KeywordInputTest, ::testing::ValuesIn(KeywordCases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace varnel::test
