/*
 * Checks the text helpers for header lines and cookie texts with tables of inputs and expected
 * results. HeaderLineValue takes the value out of one line, MergeCookies joins newly received
 * cookies with those already held, and RemoveDuplicateItems drops repeats from a separated list.
 */
#include "net/header_text.h"

#include <gtest/gtest.h>

#include <string>

namespace varnel::test {
namespace {

struct LineValueCase {
    std::string line;
    std::string expected;
};

class HeaderLineValueTest : public testing::TestWithParam<LineValueCase> {};

TEST_P(HeaderLineValueTest, TakesTheTrimmedValue) {
    EXPECT_EQ(HeaderLineValue(GetParam().line), GetParam().expected);
}

// The first colon ends the name, so the URL keeps the colon before its port. Spaces and \xA1\xA1
// pairs are trimmed at the ends only: the space after "a" goes with the pairs behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderLineValueTest,
    testing::Values(LineValueCase{"Location: http://h.example:8080/x", "http://h.example:8080/x"},
                    LineValueCase{"no colon here", ""}, LineValueCase{"X:", ""},
                    LineValueCase{"X: \xA1\xA1v a\xA1\xA1  ", "v a"},
                    LineValueCase{"X:\tv\t", "\tv\t"}));  // tabs are not blanks

struct MergeCase {
    std::string cookies;
    std::string received;
    std::string expected;
    std::string receivedAfter;
};

class MergeCookiesTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeCookiesTest, MergesIntoTheCookieText) {
    const MergeCase& c = GetParam();
    // Copies, because MergeCookies changes both arguments: the first becomes the merged text that
    // is also returned, the second loses its blanks.
    std::string cookies = c.cookies;
    std::string received = c.received;
    EXPECT_EQ(MergeCookies(cookies, received), c.expected);
    EXPECT_EQ(cookies, c.expected);
    EXPECT_EQ(received, c.receivedAfter);
}

// Received cookies come first, then the old ones whose names were not received: b=3 and c=4 push
// out b=2 and leave a=1 at the end. The value "deleted" removes the cookie of that name and is not
// kept itself.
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

// The first of equal items stays, and case counts. An empty item is an item too, so "; ; a" keeps
// one of its two, but an empty one at the end is dropped. An empty separator leaves the text as it
// is.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveDuplicateItemsTest,
                         testing::Values(DuplicateCase{"x; y; x; z", "; ", "x; y; z"},
                                         DuplicateCase{"x; y; ", "; ", "x; y"},
                                         DuplicateCase{"", "; ", ""},
                                         DuplicateCase{"; ; a", "; ", "; a"},
                                         DuplicateCase{"a,A,a", ",", "a,A"},
                                         DuplicateCase{"abc", "", "abc"}));

}  // namespace
}  // namespace varnel::test
