// The plain text operations: finding and cutting out at character boundaries, the trims, and
// lower-casing.

#include "text/ascii.h"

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

// The trims side by side: the blanks by character (the space and the full-width space), and
// the bytes of an ASCII set, the white space or a header value's space and tab.
struct TrimCase {
    std::string text;
    std::string blanksTrimmed;
    std::string whiteSpaceTrimmed;
    std::string spaceAndTabTrimmed;
};

class TrimTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, TrimsItsOwnCharactersAtBothEnds) {
    const TrimCase& c = GetParam();
    EXPECT_EQ(TrimBlanks(c.text), c.blanksTrimmed);
    EXPECT_EQ(TrimmedWhiteSpace(c.text), c.whiteSpaceTrimmed);
    EXPECT_EQ(TrimmedAscii(c.text, " \t"), c.spaceAndTabTrimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    testing::Values(TrimCase{" a b ", "a b", "a b", "a b"}, TrimCase{"", "", "", ""},
                    TrimCase{"   ", "", "", ""}, TrimCase{"\ta\t", "\ta\t", "a", "a"},
                    TrimCase{"\r\n a\n", "\r\n a\n", "a", "\r\n a\n"},
                    TrimCase{"\v\f a \f\v", "\v\f a \f\v", "a", "\v\f a \f\v"},
                    TrimCase{"\xA1\xA1 a\xA1\xA1", "a", "\xA1\xA1 a\xA1\xA1", "\xA1\xA1 a\xA1\xA1"},
                    // A1 A1 across two characters is no full-width space.
                    TrimCase{"\xB0\xA1\xA1", "\xB0\xA1\xA1", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
                    // A lead byte takes the space after it as its second byte; the byte trims
                    // do not look at characters.
                    TrimCase{"\xB0 ", "\xB0 ", "\xB0", "\xB0"}));

}  // namespace
}  // namespace varnel::test
