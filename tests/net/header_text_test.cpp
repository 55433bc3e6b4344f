#include "net/header_text.h"

#include <gtest/gtest.h>

#include <string>

namespace varnel::test {
namespace {

// 引 and 号 in GBK; together with "#" they write a double quote inside a marker.
constexpr const char* kQuote = "#\xD2\xFD\xBA\xC5";

struct FindCase {
    std::string text;
    std::string needle;
    long long start;
    bool caseSensitive;
    std::size_t expected;
};

class FindTextTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindTextTest, FindsAtCharacterBoundaries) {
    const FindCase& c = GetParam();
    EXPECT_EQ(FindText(c.text, c.needle, c.start, c.caseSensitive), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextTest,
    testing::Values(FindCase{"abcabc", "bc", 1, true, 2}, FindCase{"abcabc", "bc", 3, true, 5},
                    FindCase{"abcabc", "bc", 6, true, 0}, FindCase{"abc", "a", 0, true, 1},
                    FindCase{"abc", "a", -7, true, 1}, FindCase{"", "a", 1, true, 0},
                    FindCase{"abc", "", 1, true, 0}, FindCase{"ab", "abc", 1, true, 0},
                    FindCase{"Set-Cookie", "set-cookie", 1, false, 1},
                    FindCase{"Set-Cookie", "set-cookie", 1, true, 0},
                    // The first "A" is the second byte of a two-byte character.
                    FindCase{"\xB0\x41\x41", "A", 1, true, 3},
                    // A start inside a two-byte character moves on to the next character.
                    FindCase{"\xB0\x41x\x41", "A", 2, true, 4},
                    // Case folding leaves both bytes of a two-byte character alone.
                    FindCase{"\xB0\x61", "\xB0\x41", 1, false, 0},
                    FindCase{"x\xB0\x41", "\xB0\x41", 1, false, 2},
                    // A lone lead byte at the end is a character of its own.
                    FindCase{"ab\xB0", "\xB0", 1, true, 3}));

TEST(FindLastTextTest, FindsTheLastOccurrenceAtABoundary) {
    EXPECT_EQ(FindLastText("a:b:c", ":"), 4u);
    EXPECT_EQ(FindLastText("abc", ":"), 0u);
    EXPECT_EQ(FindLastText(":\xB0:", ":"), 1u);  // the second ":" is a trail byte
}

struct BetweenCase {
    std::string text;
    std::string left;
    std::string right;
    long long start;
    bool caseSensitive;
    std::string expected;
};

class TextBetweenTest : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTest, TakesTheTextBetweenTheMarkers) {
    const BetweenCase& c = GetParam();
    EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.start, c.caseSensitive), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetweenTest,
    testing::Values(
        BetweenCase{"Set-Cookie: sid=42; path=/", "Set-Cookie:", ";", 1, false, " sid=42"},
        BetweenCase{"Set-Cookie: sid=42; path=/", "set-cookie:", ";", 1, false, " sid=42"},
        BetweenCase{"Set-Cookie: sid=42; path=/", "set-cookie:", ";", 1, true, ""},
        BetweenCase{"b; a=1", "a=", ";", 1, false, ""},  // left only after right
        BetweenCase{"a=1", "a=", ";", 1, false, ""},     // right missing
        BetweenCase{"x;a=1", "b=", ";", 1, false, ""},   // left missing
        BetweenCase{"a=;", "a=", ";", 1, false, ""},     // markers adjacent
        BetweenCase{"a1b a2b", "a", "b", 3, false, "2"},
        BetweenCase{"a1b", "a", "b", 0, false, "1"},
        BetweenCase{"x=\"v\";", std::string("x=") + kQuote, kQuote, 1, false, "v"},
        BetweenCase{"x=#\xD2\xFD\xBA\xC5v", "x=", "v", 1, false, kQuote},  // text kept as is
        // "[" and "]" as second bytes of two-byte characters are not markers.
        BetweenCase{"\xB0[\xB0][v]", "[", "]", 1, false, "v"},
        BetweenCase{"", "a", "b", 1, false, ""}));

struct LineValueCase {
    std::string line;
    std::string expected;
};

class HeaderLineValueTest : public testing::TestWithParam<LineValueCase> {};

TEST_P(HeaderLineValueTest, TakesTheTrimmedValue) {
    EXPECT_EQ(HeaderLineValue(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderLineValueTest,
    testing::Values(LineValueCase{"Location: http://h.example:8080/x", "http://h.example:8080/x"},
                    LineValueCase{"no colon here", ""}, LineValueCase{"X:", ""},
                    LineValueCase{"X: \xA1\xA1v a\xA1\xA1  ", "v a"},
                    LineValueCase{"X:\tv\t", "\tv\t"}));  // tabs are not blanks

TEST(BlankTest, TrimsAndRemovesSpacesAndFullWidthSpaces) {
    EXPECT_EQ(TrimBlanks(" \xA1\xA1 a b \xA1\xA1"), "a b");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(RemoveBlanks("a b\xA1\xA1"
                           "c "),
              "abc");
    // A1 A1 across two characters is no full-width space.
    EXPECT_EQ(RemoveBlanks("\xB0\xA1\xA1\x41"), "\xB0\xA1\xA1\x41");
    EXPECT_EQ(TrimBlanks("\xB0\xA1\xA1\x41"), "\xB0\xA1\xA1\x41");
}

TEST(LowerAsciiTest, LowersOnlySingleByteLetters) {
    EXPECT_EQ(LowerAscii("AbC\xB0\x41Z"), "abc\xB0\x41z");
}

struct MergeCase {
    std::string cookies;
    std::string received;
    std::string expected;
    std::string receivedAfter;
};

class MergeCookiesTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeCookiesTest, MergesIntoTheCookieText) {
    const MergeCase& c = GetParam();
    std::string cookies = c.cookies;
    std::string received = c.received;
    EXPECT_EQ(MergeCookies(cookies, received), c.expected);
    EXPECT_EQ(cookies, c.expected);
    EXPECT_EQ(received, c.receivedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCookiesTest,
    testing::Values(MergeCase{"a=1; b=2", "b=3; c=4; ", "b=3; c=4; a=1", "b=3;c=4;"},
                    MergeCase{"a=1; b=2", "a=deleted; ", "b=2", "a=deleted;"},
                    MergeCase{"", "", "", ""}, MergeCase{"a=x y", "", "a=xy", ""},
                    MergeCase{"a=1; a=2", "", "a=1", ""},  // old repeats: first stays
                    MergeCase{"", "a=1; a=2; ", "a=1; a=2", "a=1;a=2;"},  // new repeats stay
                    MergeCase{"", "a=1; a=1; ", "a=1", "a=1;a=1;"},
                    MergeCase{"flag; x=1", "flag; ", "flag; x=1", "flag;"},
                    MergeCase{" a = 1 ;\xA1\xA1"
                              "b=2",
                              "", "a=1; b=2", ""},
                    MergeCase{"", "; ", "", ";"},
                    MergeCase{"A=1", "a=2; ", "a=2; A=1", "a=2;"}));  // names keep their case

struct DuplicateCase {
    std::string text;
    std::string separator;
    std::string expected;
};

class RemoveDuplicateItemsTest : public testing::TestWithParam<DuplicateCase> {};

TEST_P(RemoveDuplicateItemsTest, KeepsEachItemOnce) {
    const DuplicateCase& c = GetParam();
    EXPECT_EQ(RemoveDuplicateItems(c.text, c.separator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveDuplicateItemsTest,
                         testing::Values(DuplicateCase{"x; y; x; z", "; ", "x; y; z"},
                                         DuplicateCase{"x; y; ", "; ", "x; y"},
                                         DuplicateCase{"", "; ", ""},
                                         DuplicateCase{"; ; a", "; ", "; a"},
                                         DuplicateCase{"a,A,a", ",", "a,A"},
                                         DuplicateCase{"abc", "", "abc"}));

}  // namespace
}  // namespace varnel::test
