/*
 * Pins how a URL text is cut into host, port and path, and how a path is encoded for the request
 * line. Three tables each drive one function through a parameterized test; two plain tests cover
 * the encoding and malformed texts. Several URLs appear in more than one table, so the parts
 * expected of one text can be compared across them.
 */
#include "net/url_split.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace varnel::test {
namespace {

struct HostCase {
    std::string url;
    // Keeps the last two labels of the host: a.b.example.com gives example.com, while the single
    // label localhost stays whole.
    bool mainDomainOnly;
    // Appends the port as written in the URL, also after the host was shortened: a.b.c:81 gives
    // b.c:81.
    bool keepPort;
    std::string expected;
};

class UrlHostTest : public testing::TestWithParam<HostCase> {};

TEST_P(UrlHostTest, TakesTheLowerCasedHost) {
    const HostCase& c = GetParam();
    EXPECT_EQ(UrlHost(c.url, c.mainDomainOnly, c.keepPort), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlHostTest,
    testing::Values(HostCase{"HTTP://WWW.Example.COM:8080/A?B=1", false, false, "www.example.com"},
                    HostCase{"HTTP://WWW.Example.COM:8080/A?B=1", false, true,
                             "www.example.com:8080"},
                    HostCase{"http://example.com", false, false, "example.com"},
                    HostCase{"example.com/x", false, false, "example.com"},
                    HostCase{"http://example.com?q=1", false, false, "example.com?q=1"},
                    HostCase{"HTTPS://Secure.Example/x", false, false, "secure.example"},
                    HostCase{"xhttp://h.example/p", false, false, "h.example"},
                    HostCase{"httpsite.example/x", false, false, "httpsite.example"},
                    HostCase{"https://a.b.example.com/x", true, false, "example.com"},
                    HostCase{"http://localhost/", true, false, "localhost"},
                    HostCase{"http://a.b.c:81/", true, false, "b.c"},
                    HostCase{"http://a.b.c:81/", true, true, "b.c:81"},
                    HostCase{"", false, false, ""}, HostCase{"http://", false, false, ""},
                    // The second byte of a two-byte character is never lower-cased.
                    HostCase{"http://\xB0\x41.COM/", false, false, "\xB0\x41.com"}));

struct PortCase {
    std::string url;
    int expected;
};

class UrlPortTest : public testing::TestWithParam<PortCase> {};

TEST_P(UrlPortTest, TakesTheExplicitOrSchemePort) {
    EXPECT_EQ(UrlPort(GetParam().url), GetParam().expected);
}

// An explicit port is read as leading digits: 12ab gives 12, abc gives 0, and a number too large
// for an int stops at INT_MAX. Without one, the scheme decides between 443 and 80, and an empty
// text gives 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlPortTest,
    testing::Values(PortCase{"HTTP://WWW.Example.COM:8080/A?B=1", 8080},
                    PortCase{"https://h.example/x", 443}, PortCase{"HTTPS://h.example", 443},
                    PortCase{"http://h.example/", 80}, PortCase{"h.example/x", 80},
                    // No scheme, but the first five letters say https.
                    PortCase{"httpsite.example/x", 443}, PortCase{"https://h.example:abc/", 0},
                    PortCase{"http://h.example:12ab/", 12},
                    PortCase{"http://h:99999999999999/", INT_MAX}, PortCase{"", 80}));

struct PathCase {
    std::string url;
    std::string expected;
};

class UrlPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(UrlPathTest, TakesPathAndQueryWithTheirCase) {
    EXPECT_EQ(UrlPath(GetParam().url), GetParam().expected);
}

// The result always starts with a slash, even for an empty URL or a query that directly follows
// the host. The ex.com/ex.com/p case catches a search that finds the host text again inside the
// path.
INSTANTIATE_TEST_SUITE_P(Cases, UrlPathTest,
                         testing::Values(PathCase{"HTTP://WWW.Example.COM:8080/A?B=1", "/A?B=1"},
                                         PathCase{"http://example.com", "/"},
                                         PathCase{"example.com/x", "/x"},
                                         PathCase{"http://example.com?q=1", "/"},
                                         PathCase{"http://h.example/a/b#f", "/a/b#f"},
                                         PathCase{"http://ex.com/ex.com/p", "/ex.com/p"},
                                         PathCase{"", "/"}));

TEST(RequestTargetTest, EncodesOnlyWhatARequestLineCannotCarry) {
    EXPECT_EQ(RequestTarget("/a b?c d"), "/a%20b?c%20d");
    EXPECT_EQ(RequestTarget("/\xD6\xD0?k=\xD6\xD0"), "/%D6%D0?k=%D6%D0");
    // The length 6 is passed because the text holds a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(RequestTarget(std::string("/\x00\x1F\x7F\x80\xFF", 6)), "/%00%1F%7F%80%FF");
    std::string printable;
    // Covers 0x21 to 0x7E, the percent sign among them, so a path that is already encoded is not
    // encoded twice.
    for (char c = 0x21; c < 0x7F; ++c) {
        printable += c;
    }
    EXPECT_EQ(RequestTarget(printable), printable) << "percent signs and all else as given";
    EXPECT_EQ(RequestTarget(""), "");
}

TEST(UrlSplitTest, NeverFailsOnOddTexts) {
    for (const std::string url : {"://", ":", "https://:", "http:///", "\xB0", "h:/:/", "?#"}) {
        EXPECT_FALSE(UrlPath(url).empty()) << url;
        EXPECT_GE(UrlPort(url), 0) << url;
        // The result is ignored: the call only has to return without throwing.
        UrlHost(url, true, true);
    }
}

}  // namespace
}  // namespace varnel::test
