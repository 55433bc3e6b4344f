/*
 * Checks how cookies kept as Netscape cookie lines are read, cut down to limits and assigned to a
 * host. The limit tests build cookies with chosen ages through Cookie, pass them to
 * CookiesWithinLimits and compare what is left, often as the host/name texts that Names makes. A
 * greater age number means a newer cookie, and the result comes oldest first whatever the order of
 * the input.
 */
#include "net/cookie_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::test {
namespace {

StoredCookie Cookie(const std::string& host, const std::string& name, std::uint64_t age,
                    std::size_t valueBytes = 1) {
    StoredCookie cookie;
    cookie.host = host;
    cookie.name = name;
    cookie.path = "/";
    // The size limit counts name and value together, so a length stands in for the value.
    cookie.nameAndValueBytes = name.size() + valueBytes;
    cookie.age = age;
    return cookie;
}

std::vector<std::string> Names(const std::vector<StoredCookie>& cookies) {
    std::vector<std::string> names;
    for (const StoredCookie& cookie : cookies) {
        names.push_back(cookie.host + "/" + cookie.name);
    }
    return names;
}

TEST(CookieLineTest, ReadsTheFieldsOfANetscapeLine) {
    const std::optional<StoredCookie> plain =
        ParseCookieLine("127.0.0.1\tFALSE\t/jar\tFALSE\t0\tsid\tabc");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->host, "127.0.0.1");
    EXPECT_EQ(plain->path, "/jar");
    EXPECT_EQ(plain->name, "sid");
    EXPECT_EQ(plain->nameAndValueBytes, 6u);
    EXPECT_EQ(plain->line, "127.0.0.1\tFALSE\t/jar\tFALSE\t0\tsid\tabc");

    // The #HttpOnly_ mark and the leading dot come off the host, which is also put in lower case.
    // The value after the last tab is empty but its field is there, so the line is valid and
    // counts 1 byte, the name's.
    const std::optional<StoredCookie> httpOnly =
        ParseCookieLine("#HttpOnly_.Example.com\tTRUE\t/\tTRUE\t1999999999\tk\t");
    ASSERT_TRUE(httpOnly.has_value());
    EXPECT_EQ(httpOnly->host, "example.com");
    EXPECT_EQ(httpOnly->nameAndValueBytes, 1u);

    // Six fields where seven are needed: a missing value field is not an empty one.
    EXPECT_FALSE(ParseCookieLine("example.com\tTRUE\t/\tTRUE\t0\tonly six").has_value());
    EXPECT_FALSE(ParseCookieLine("").has_value());
}

TEST(CookieLimitsTest, EachHostKeepsItsNewestFifty) {
    std::vector<StoredCookie> cookies;
    for (int i = 0; i < 60; ++i) {
        // The ages interleave the hosts: a0 is 0, b0 is 1, a1 is 2. Each host loses its numbers 0
        // to 9, so the oldest left is a10 with age 20 and the newest b59 with age 119.
        cookies.push_back(Cookie("a.example", "a" + std::to_string(i), 2 * i));
        cookies.push_back(Cookie("b.example", "b" + std::to_string(i), 2 * i + 1));
    }
    const std::vector<StoredCookie> kept = CookiesWithinLimits(cookies, CookieLimits{});
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept.front().name, "a10");  // oldest first
    EXPECT_EQ(kept.back().name, "b59");
    for (const StoredCookie& cookie : kept) {
        EXPECT_GE(std::stoi(cookie.name.substr(1)), 10) << cookie.name;
    }
}

TEST(CookieLimitsTest, TheWholeStoreKeepsItsNewest) {
    std::vector<StoredCookie> cookies;
    std::uint64_t age = 0;
    for (int host = 0; host < 4; ++host) {
        for (int i = 0; i < 3; ++i) {
            cookies.push_back(Cookie("h" + std::to_string(host), "c" + std::to_string(i), age++));
        }
    }
    CookieLimits limits;
    // Of the ages 0 to 11 the newest five are 7 to 11; age 7 is h2/c1, so h2 loses only c0.
    limits.total = 5;
    EXPECT_EQ(Names(CookiesWithinLimits(cookies, limits)),
              (std::vector<std::string>{"h2/c1", "h2/c2", "h3/c0", "h3/c1", "h3/c2"}));
}

TEST(CookieLimitsTest, AgeNotListOrderDecides) {
    const std::vector<StoredCookie> cookies = {Cookie("h", "newest", 9), Cookie("h", "oldest", 1),
                                               Cookie("h", "middle", 5)};
    CookieLimits limits;
    limits.perHost = 2;
    EXPECT_EQ(Names(CookiesWithinLimits(cookies, limits)),
              (std::vector<std::string>{"h/middle", "h/newest"}));
}

TEST(CookieLimitsTest, ACookieOverFourKilobytesIsNotKept) {
    // Both names have 4 bytes: "fits" comes to exactly 4096 and stays, "over" to 4097 and goes
    // although it is newer.
    const std::vector<StoredCookie> cookies = {Cookie("h", "fits", 1, 4096 - 4),
                                               Cookie("h", "over", 2, 4096 - 4 + 1)};
    EXPECT_EQ(Names(CookiesWithinLimits(cookies, CookieLimits{})),
              std::vector<std::string>{"h/fits"});
}

TEST(CookieLimitsTest, PastTheTotalTheStoreCanBeBroughtLower) {
    std::vector<StoredCookie> cookies;
    for (int i = 0; i < 10; ++i) {
        cookies.push_back(Cookie("h" + std::to_string(i), "c", i));
    }
    CookieLimits limits;
    limits.total = 7;
    EXPECT_EQ(CookiesWithinLimits(cookies, limits).size(), 7u);
    EXPECT_EQ(CookiesWithinLimits(cookies, limits).front().host, "h3");
}

TEST(CookieHostTest, TheDomainAttributeElseTheAnsweringHost) {
    struct Case {
        const char* value;
        const char* expected;
    };
    // The last Domain attribute wins, and an empty one counts as none. The answering host is put
    // in lower case too.
    const Case cases[] = {
        {"sid=1; Path=/", "www.example.com"},
        {"sid=1; Domain=example.com; Path=/", "example.com"},
        {"sid=1; domain=.EXAMPLE.com", "example.com"},
        {"sid=1;Domain=a.example;DOMAIN=b.example", "b.example"},
        {"sid=1; Domain=", "www.example.com"},
        {"domain=x.example", "www.example.com"},  // the cookie's own name and value
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CookieHost(c.value, "WWW.example.com"), c.expected) << c.value;
    }
}

}  // namespace
}  // namespace varnel::test
