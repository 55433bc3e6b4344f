// The program's result pattern searches the GBK bytes of a page: every answer it gives there is
// the answer of the UTF-8 way, on ordinary pages and on pages built to be hard on it, where an
// attempt past the step limit sends the whole search to UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "search/page/result_page.h"
#include "tests/support/hostile_pages.h"
#include "tests/support/matcher_answers.h"
#include "tests/support/result_page.h"
#include "tests/support/unhurried_limits.h"
#include "text/byte_search_check.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"

namespace varnel::test {
namespace {

struct PageCase {
    const char* name;
    std::string utf8Page;
    // With the program's step limit: the attempts at near misses and bare openings run long,
    // and pass the limit over bytes.
    bool searchesBytes;
};

TEST(ResultPatternOverBytes, IsAShapeTheCheckLetsThrough) {
    EXPECT_TRUE(SearchesAlikeInGbkBytes(ResultPattern()));
}

TEST(ResultPatternOverBytes, GivesTheAnswersOfTheUtf8Way) {
    const std::string brokenBytes = "<p>\x81\" \xff \x80 \xd6</p>\n";
    const PageCase cases[] = {
        {"no hit", ResultPage({}), true},
        {"250 hits", ResultPage(MakeHits(250)), true},
        {"hits around broken bytes", PageAroundStretch(brokenBytes).html, true},
        {"near misses", NearMissPage().html, false},
        {"bare openings", PageAroundStretch(BareOpenings(64u << 10)).html, false},
    };
    for (const PageCase& c : cases) {
        const std::string page = UrlDecode(c.utf8Page, {.fromUtf8 = true});
        RegexMatcher bytes(UnhurriedLimits());
        RegexMatcher utf8(UnhurriedLimits(), RegexSubjectForm::kUtf8Always);
        const MatcherAnswers fromUtf8 = AnswersOf(utf8, ResultPattern(), page);
        ASSERT_TRUE(bytes.Create(ResultPattern(), page));
        EXPECT_EQ(bytes.SearchedGbkBytes(), c.searchesBytes) << c.name;
        EXPECT_TRUE(AnswersOf(bytes, ResultPattern(), page) == fromUtf8) << c.name;
    }
}

}  // namespace
}  // namespace varnel::test
