#include "text/regex_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "text/charset.h"

namespace varnel::test {
namespace {

std::vector<std::string> Matches(const RegexMatcher& matcher) {
    std::vector<std::string> texts;
    for (std::int32_t i = 1; i <= matcher.MatchCount(); ++i) {
        texts.push_back(matcher.MatchText(i));
    }
    return texts;
}

using Texts = std::vector<std::string>;
using namespace std::string_literals;

TEST(RegexMatcher, IsEmptyBeforeTheFirstCreate) {
    RegexMatcher matcher;
    EXPECT_EQ(matcher.MatchCount(), 0);
    EXPECT_EQ(matcher.SubmatchCount(), 0);
    EXPECT_EQ(matcher.MatchText(1), "");
    EXPECT_EQ(matcher.SubmatchText(1, 1), "");
    EXPECT_EQ(matcher.GetPattern(), "");
    EXPECT_EQ(matcher.Replace("x"), "");
}

TEST(RegexMatcher, NumbersMatchesAndGroupsFromOne) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("(\\w+)=(\\d+)", "a=1, bb=22; ccc=333"));
    EXPECT_EQ(matcher.MatchCount(), 3);
    EXPECT_EQ(matcher.SubmatchCount(), 2);
    EXPECT_EQ(Matches(matcher), (Texts{"a=1", "bb=22", "ccc=333"}));
    EXPECT_EQ(matcher.SubmatchText(1, 1), "a");
    EXPECT_EQ(matcher.SubmatchText(2, 2), "22");
    EXPECT_EQ(matcher.SubmatchText(3, 2), "333");
    for (auto [i, j] : std::vector<std::pair<int, int>>{
             {4, 1}, {1, 3}, {0, 1}, {1, 0}, {-1, 1}, {1, -1}, {INT32_MAX, 1}, {1, INT32_MAX}}) {
        EXPECT_EQ(matcher.SubmatchText(i, j), "") << i << ", " << j;
    }
    EXPECT_EQ(matcher.MatchText(0), "");
    EXPECT_EQ(matcher.MatchText(4), "");
    EXPECT_EQ(matcher.MatchText(-1), "");
}

TEST(RegexMatcher, GroupThatTookNoPartIsEmpty) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("(a)|(b)", "b"));
    EXPECT_EQ(matcher.SubmatchCount(), 2);
    EXPECT_EQ(matcher.SubmatchText(1, 1), "");
    EXPECT_EQ(matcher.SubmatchText(1, 2), "b");
}

// Every group read back the same once only the group texts are kept, up to the next Create.
TEST(RegexMatcher, KeepsEveryGroupTextWhenTheSubjectIsReleased) {
    struct Case {
        const char* pattern;
        std::string subject;
    };
    const Case cases[] = {
        {"(\\w+)=(\\d+)", "a=1, bb=22; ccc=333"},
        {"(a)|(b)", "b a b"},                  // groups that took no part
        {"(.)(x?)", Gbk("中文 體育")},         // whole characters, empty groups
        {"\\d+", "1 22 333"},                  // no group at all
        {"(q)", "nothing here"},               // no match
        {"(\xd6)", "\xd6 \x81\x30 \xd6\xd0"},  // broken GBK, as before
    };
    for (const Case& c : cases) {
        RegexMatcher matcher;
        ASSERT_TRUE(matcher.Create(c.pattern, c.subject)) << c.pattern;
        const std::int32_t matches = matcher.MatchCount();
        const std::int32_t groups = matcher.SubmatchCount();
        std::vector<std::string> before;
        for (std::int32_t i = -1; i <= matches + 1; ++i) {
            for (std::int32_t j = -1; j <= groups + 1; ++j) {
                before.push_back(matcher.SubmatchText(i, j));
            }
        }
        matcher.KeepOnlyGroupTexts();
        matcher.KeepOnlyGroupTexts();  // a second call changes nothing
        EXPECT_EQ(matcher.MatchCount(), matches) << c.pattern;
        EXPECT_EQ(matcher.SubmatchCount(), groups) << c.pattern;
        std::vector<std::string> after;
        for (std::int32_t i = -1; i <= matches + 1; ++i) {
            for (std::int32_t j = -1; j <= groups + 1; ++j) {
                after.push_back(matcher.SubmatchText(i, j));
            }
        }
        EXPECT_EQ(after, before) << c.pattern;
        EXPECT_EQ(matcher.MatchText(1), "") << c.pattern;
        EXPECT_EQ(matcher.Replace("-"), "") << c.pattern;
        EXPECT_EQ(matcher.GetPattern(), c.pattern);
    }
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("(b)", "abc"));
    matcher.KeepOnlyGroupTexts();
    ASSERT_TRUE(matcher.Create("(b)", "abcb"));
    EXPECT_EQ(matcher.MatchText(2), "b");
    EXPECT_EQ(matcher.Replace("-"), "a-c-");
}

// Told to stop, the keeping leaves the texts of the matches it reached and empty ones after
// them; the matches are counted as before.
TEST(RegexMatcher, KeepingTheGroupTextsTakesItsPauseAndStopsWhereItSays) {
    std::string subject;
    for (int i = 0; i < 600; ++i) {
        subject += "<" + std::to_string(i) + ">";
    }
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("<(\\d+)>", subject));
    int pauses = 0;
    EXPECT_FALSE(matcher.KeepOnlyGroupTexts([&pauses] { return ++pauses < 2; }));
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(matcher.MatchCount(), 600);
    EXPECT_EQ(matcher.SubmatchText(1, 1), "0");
    EXPECT_EQ(matcher.SubmatchText(511, 1), "510");
    EXPECT_EQ(matcher.SubmatchText(512, 1), "");
    EXPECT_EQ(matcher.SubmatchText(600, 1), "");

    ASSERT_TRUE(matcher.Create("<(\\d+)>", subject));
    EXPECT_TRUE(matcher.KeepOnlyGroupTexts([] { return true; }));
    EXPECT_EQ(matcher.SubmatchText(600, 1), "599");
}

TEST(RegexMatcher, SubmatchCountIsZeroWithoutMatches) {
    RegexMatcher matcher;
    EXPECT_TRUE(matcher.Create("(a)(b)", "xyz"));
    EXPECT_EQ(matcher.MatchCount(), 0);
    EXPECT_EQ(matcher.SubmatchCount(), 0);
}

// A pattern and a subject, the options of the run, and the matches expected.
struct OptionCase {
    std::string pattern;
    std::string subject;
    RegexOptions options;
    Texts matches;
};

class MatchingRules : public ::testing::TestWithParam<OptionCase> {};

TEST_P(MatchingRules, FindTheExpectedMatches) {
    const OptionCase& c = GetParam();
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(c.pattern, c.subject, c.options));
    EXPECT_EQ(Matches(matcher), c.matches) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Dialect, MatchingRules,
    ::testing::Values(
        // Case is ignored unless asked for.
        OptionCase{"<p class=\"m-meta\">", "<P CLASS=\"M-META\">", {}, {"<P CLASS=\"M-META\">"}},
        OptionCase{"abc", "ABC abc", {.caseSensitive = true}, {"abc"}},
        // Global off: the first match only.
        OptionCase{"\\d", "1 2 3", {.global = false}, {"1"}},
        // Multi-line: ^ and $ at line feeds; otherwise $ only at the very end.
        OptionCase{"^\\w", "a\nb", {}, {"a", "b"}},
        OptionCase{"^\\w", "a\nb", {.multiline = false}, {"a"}},
        OptionCase{"\\w$", "a\nb\n", {.multiline = false}, {}},
        OptionCase{"\\w$", "a\nb", {.multiline = false}, {"b"}},
        OptionCase{"\\w$", "a\r\nb", {}, {"b"}},
        // As in ECMAScript, multi-line "^" also matches after a line feed that ends the subject.
        OptionCase{"^", "a\n", {}, {"", ""}}, OptionCase{"^$", "a\n", {}, {""}},
        OptionCase{"^", "a\n", {.multiline = false}, {""}}, OptionCase{"^\\w", "a\n", {}, {"a"}},
        // "." stops at a line feed only.
        OptionCase{"a.b",
                   "a\nb a\rb a\x0b"
                   "b",
                   {},
                   {"a\rb",
                    "a\x0b"
                    "b"}},
        // \s is the six ASCII blanks; [\s|\S] is anything.
        OptionCase{"\\s", " \t\n\r\f\v", {}, {" ", "\t", "\n", "\r", "\f", "\v"}},
        OptionCase{"x\\sy", "x\xa1\xa1y", {}, {}},  // ideographic space
        OptionCase{"<[\\s|\\S]*?>", "<a\nb> <|>", {}, {"<a\nb>", "<|>"}},
        // Escapes: \xhh takes two digits, \uhhhh four.
        OptionCase{"\\x22(.*?)\\x22", "a=\"1\" b=\"2\"", {}, {"\"1\"", "\"2\""}},
        OptionCase{"\\x411",
                   "A1 \x04"
                   "11",
                   {},
                   {"A1"}},
        OptionCase{"\\u4e2d", "\xd6\xd0", {}, {"\xd6\xd0"}},
        // Lazy quantifiers take the shortest text.
        OptionCase{"<b>(.*?)</b>", "<b>1</b><b>2</b>", {}, {"<b>1</b>", "<b>2</b>"}},
        OptionCase{"<b>(.*)</b>", "<b>1</b><b>2</b>", {}, {"<b>1</b><b>2</b>"}},
        // Empty matches: the next search starts one character further, ECMAScript's way.
        OptionCase{"a*?", "aa", {}, {"", "", ""}}, OptionCase{"x*", "axb", {}, {"", "x", "", ""}},
        OptionCase{"", "\xd6\xd0\xce\xc4", {}, {"", "", ""}},
        // Chinese characters are single characters, and case folding leaves them alone.
        OptionCase{"^.$", "\xd6\xd0", {}, {"\xd6\xd0"}}, OptionCase{"\xd6(.)", "\xd6\xd0", {}, {}},
        // ECMAScript's empty class and unset back references.
        OptionCase{"a[]", "a", {}, {}}, OptionCase{"a[^]b", "a\nb", {}, {"a\nb"}},
        OptionCase{"(x)?\\1y", "y", {}, {"y"}}));

TEST(RegexMatcher, ReturnsGbkTextOfChineseMatches) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(Gbk("名称：(.+?)。"), Gbk("名称：流浪地球 體育。名称：經典輯。")));
    ASSERT_EQ(matcher.MatchCount(), 2);
    EXPECT_EQ(matcher.SubmatchText(1, 1), Gbk("流浪地球 體育"));
    EXPECT_EQ(matcher.SubmatchText(2, 1), Gbk("經典輯"));
}

TEST(RegexMatcher, SubstitutesTheQuoteTokenOnlyWhenAsked) {
    const std::string pattern = Gbk("href=#引号(.*?)#引号");
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(pattern, "<a href=\"x.html\">", {.substituteQuotes = true}));
    EXPECT_EQ(matcher.GetPattern(), "href=\"(.*?)\"");
    ASSERT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.SubmatchText(1, 1), "x.html");

    ASSERT_TRUE(matcher.Create(pattern, "<a href=\"x.html\">"));
    EXPECT_EQ(matcher.GetPattern(), pattern);
    EXPECT_EQ(matcher.MatchCount(), 0);
    ASSERT_TRUE(matcher.Create(pattern, Gbk("href=#引号y#引号")));
    EXPECT_EQ(matcher.SubmatchText(1, 1), "y");
}

TEST(RegexMatcher, InvalidPatternFailsQuietly) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("(\\d)", "1 2"));
    ASSERT_EQ(matcher.MatchCount(), 2);

    EXPECT_FALSE(matcher.Create("(ab", "ab ab"));
    EXPECT_EQ(matcher.GetPattern(), "(ab");
    EXPECT_EQ(matcher.MatchCount(), 0);
    EXPECT_EQ(matcher.SubmatchCount(), 0);
    EXPECT_EQ(matcher.MatchText(1), "");
    EXPECT_EQ(matcher.SubmatchText(1, 1), "");
    EXPECT_EQ(matcher.Replace("x"), "");

    EXPECT_FALSE(matcher.Create("a)", "a)"));
    EXPECT_FALSE(matcher.Create("[a", "a"));
    EXPECT_TRUE(matcher.Create("(a)", "a"));
    EXPECT_EQ(matcher.MatchCount(), 1);
}

TEST(RegexMatcher, ReadsSubjectAndPatternUpToTheirFirstZero) {
    using namespace std::string_view_literals;
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("\\w"sv, "ab\0cd"sv));
    EXPECT_EQ(Matches(matcher), (Texts{"a", "b"}));
    ASSERT_TRUE(matcher.Create("b\0c"sv, "abc"));
    EXPECT_EQ(matcher.GetPattern(), "b");
    EXPECT_EQ(matcher.MatchCount(), 1);
}

TEST(RegexMatcher, InvalidGbkInTheSubjectIsReplacedNotFatal) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("<(.)>", "<\x81> <\xff> <a>"));
    EXPECT_EQ(Matches(matcher), (Texts{"<?>", "<?>", "<a>"}));
}

// Nested quantifiers over 40 letters: without a limit the attempts there would not end in our
// lifetime. Each start position whose attempt passes the limit is given up on its own, and the
// matches before and after it are found.
INSTANTIATE_TEST_SUITE_P(
    RunawayBacktracking, MatchingRules,
    ::testing::Values(
        OptionCase{"\\d|(a+)+!",
                   "1 2 "s + std::string(40, 'a') + " 3 " + std::string(40, 'a') + " 4",
                   {},
                   {"1", "2", "3", "4"}},
        OptionCase{"\\d|(a+)+!", std::string(40, 'a') + " 3 4", {.global = false}, {"3"}},
        // A pattern in PCRE2's own syntax that ends in a comment: the same matches.
        OptionCase{"(?x) \\d | (a+)+! # a comment",
                   "1 2 "s + std::string(40, 'a') + " 3 " + std::string(40, 'a') + " 4",
                   {},
                   {"1", "2", "3", "4"}},
        // The search goes on at the very next character, inside what the attempt explored.
        OptionCase{
            "x(a|aa)*y|a+z", "x"s + std::string(40, 'a') + "z", {}, {std::string(40, 'a') + "z"}},
        // Patterns that open with literal text: the attempt given up is the one at that text.
        OptionCase{
            "=(a+)+!", "="s + std::string(40, 'a') + " =a! =" + std::string(40, 'a'), {}, {"=a!"}},
        OptionCase{"\n<p>[\\s|\\S]*?(a+)+!",
                   "\n<p>"s + std::string(40, 'a') + "\n<p>a!",
                   {},
                   {"\n<p>a!"}}));

// The text a pattern opens with is matched before the attempt is watched; these patterns open
// with such text and must mean what they say all the same, whatever follows it.
INSTANTIATE_TEST_SUITE_P(
    LiteralLeads, MatchingRules,
    ::testing::Values(
        OptionCase{"ab|cd", "cd ab", {}, {"cd", "ab"}},
        OptionCase{"ab?c", "ac abc abbc", {}, {"ac", "abc"}},
        OptionCase{"ab{2}", "ab abb", {}, {"abb"}},
        OptionCase{"\xd6\xd0+", "\xd6\xd0\xd6\xd0 \xd6\xd0", {}, {"\xd6\xd0\xd6\xd0", "\xd6\xd0"}},
        OptionCase{"a[]|b", "a b", {}, {"b"}}, OptionCase{"a[|]b|c", "a|b c", {}, {"a|b", "c"}},
        OptionCase{"a[[:digit:]|]b|c", "a|b a1b c", {}, {"a|b", "a1b", "c"}},
        OptionCase{"a\\\\|b", "a\\ b", {}, {"a\\", "b"}},
        OptionCase{"a\\Q|\\Eb|c", "a|b c", {}, {"a|b", "c"}},
        OptionCase{"a(?x) b | c", "ab c", {}, {"ab", "c"}},
        OptionCase{"a\\c(|b(c)", "ah bc", {}, {"ah", "bc"}},
        OptionCase{"a(b|c)d|e", "abd acd e", {}, {"abd", "acd", "e"}},
        OptionCase{"a(?C'|')b|c", "ab c", {}, {"ab", "c"}}, OptionCase{"x", "axbx", {}, {"x", "x"}},
        // No literal lead at all, a brace that is no quantifier first.
        OptionCase{"{a", "x{a", {}, {"{a"}}));

// A search looks for a match starting within a stretch of the subject and then goes on after
// it: a match after long stretches without one, in every position of its bytes against the
// stretch's end, is found all the same.
TEST(RegexMatcher, MatchesAfterLongStretchesWithoutOneAreFound) {
    const std::string hit = "\xd6\xd0x";
    for (int ascii = 0; ascii < 8; ++ascii) {
        for (int chinese : {0, 300, 340, 341, 342, 343, 700, 1400}) {
            std::string subject = hit + std::string(static_cast<std::size_t>(ascii), 'a');
            for (int c = 0; c < chinese; ++c) {
                subject += "\xce\xc4";
            }
            subject += hit;
            RegexMatcher matcher;
            ASSERT_TRUE(matcher.Create(hit, subject));
            EXPECT_EQ(Matches(matcher), (Texts{hit, hit})) << ascii << " " << chinese;
        }
    }
}

// A long match costs its attempt a step a character or so, far past the ordinary step limit;
// it is found all the same, up to a megabyte and more, and so are the short ones around it.
TEST(RegexMatcher, LongMatchesAreFoundWhateverTheirLength) {
    for (const std::size_t length :
         {std::size_t{5'000}, std::size_t{100'000}, std::size_t{2u << 20}}) {
        for (const std::string& unit : {std::string("x"), Gbk("中")}) {
            std::string inside;
            while (inside.size() < length) {
                inside += unit;
            }
            const std::string subject = "<a> <" + inside + "> <b>";
            RegexMatcher matcher;
            ASSERT_TRUE(matcher.Create("<(.*?)>", subject));
            ASSERT_EQ(matcher.MatchCount(), 3) << length << " bytes of " << GbkToUtf8(unit);
            EXPECT_EQ(matcher.MatchText(1), "<a>");
            EXPECT_TRUE(matcher.SubmatchText(2, 1) == inside) << length;
            EXPECT_EQ(matcher.MatchText(3), "<b>");
        }
    }
}

// The match of 502 characters takes some 500 steps; the attempt there is retried with twice
// the steps each time, up to the longest limit and while the retry budget lasts.
struct LimitCase {
    const char* name;
    std::uint32_t attemptSteps;
    std::uint32_t longestAttemptSteps;
    std::uint32_t retryStepsPerByte;
    Texts matches;
};

class StepLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(StepLimits, DecideWhetherALongMatchIsFound) {
    const LimitCase& c = GetParam();
    const std::string subject = "a"s + std::string(500, 'x') + "b ab";
    RegexMatcher matcher(RegexLimits{.attemptSteps = c.attemptSteps,
                                     .longestAttemptSteps = c.longestAttemptSteps,
                                     .retryStepsPerByte = c.retryStepsPerByte});
    ASSERT_TRUE(matcher.Create("a.*?b", subject));
    EXPECT_EQ(Matches(matcher), c.matches);
}

const RegexLimits kDefaultLimits{};
const std::string kLongMatch = "a" + std::string(500, 'x') + "b";

INSTANTIATE_TEST_SUITE_P(
    Settings, StepLimits,
    ::testing::Values(LimitCase{"Defaults",
                                kDefaultLimits.attemptSteps,
                                kDefaultLimits.longestAttemptSteps,
                                kDefaultLimits.retryStepsPerByte,
                                {kLongMatch, "ab"}},
                      LimitCase{"NoRetries", 100, 100, 4, {"ab"}},
                      LimitCase{"RetriesUpToTooFewSteps", 100, 400, 4, {"ab"}},
                      LimitCase{"RetriesUpToEnoughSteps", 100, 800, 4, {kLongMatch, "ab"}},
                      // 506 bytes pay for the retry at 200 steps, not for the one at 400 after it.
                      LimitCase{"BudgetTooSmall", 100, 800, 1, {"ab"}},
                      LimitCase{"NoBudget", 100, kDefaultLimits.longestAttemptSteps, 0, {"ab"}}),
    [](const auto& test) { return std::string(test.param.name); });

// A match that only a retry finds is kept where no match of the first limit starts inside it;
// where one does, that one is found, as without retries.
TEST(RegexMatcher, ARetriedMatchNeverSwallowsAMatchOfTheFirstLimit) {
    const RegexLimits limits{.attemptSteps = 100};
    const std::string longGap(500, 'z');
    struct Case {
        std::string subject;
        Texts matches;
    };
    const Case cases[] = {
        {"x" + longGap + "y x1y", {"x" + longGap + "y", "x1y"}},
        {"x" + longGap + "x1y x2y", {"x1y", "x2y"}},
        // The attempt inside needs a retry too.
        {"x" + longGap + "x" + longGap + "y x3y", {"x" + longGap + "x" + longGap + "y", "x3y"}},
        {"x1y x" + longGap + "x" + longGap + "x2y", {"x1y", "x2y"}},
    };
    for (const Case& c : cases) {
        RegexMatcher matcher(limits);
        ASSERT_TRUE(matcher.Create("x[\\s|\\S]*?y", c.subject));
        EXPECT_EQ(Matches(matcher), c.matches) << c.subject.size();
    }
}

// Attempts that pass the limit without a match spend the retry budget of the subject, and a long
// match after them is then given up; alone, it is found.
TEST(RegexMatcher, RunawayAttemptsSpendTheRetryBudget) {
    std::string runaways;
    for (int run = 0; run < 200; ++run) {
        runaways += std::string(30, 'a') + " ";
    }
    const std::string longMatch = "<" + std::string(6'000, 'x') + ">";
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("(a+)+!|<.*?>", runaways + longMatch));
    EXPECT_EQ(matcher.MatchCount(), 0);
    ASSERT_TRUE(matcher.Create("(a+)+!|<.*?>", "a " + longMatch));
    EXPECT_EQ(Matches(matcher), (Texts{longMatch}));
}

// A clock that moves only as the test says: by `step` at every read, and by whatever the test
// adds in between.
struct TestClock {
    std::chrono::steady_clock::time_point now{};
    std::chrono::steady_clock::duration step{};

    RegexLimits Limits(std::chrono::milliseconds totalTime) {
        return RegexLimits{.totalTime = totalTime, .clock = [this] { return now += step; }};
    }
};

// `runs` digits, each followed by 30 letters where a dozen attempts of "\d|(a+)+!" pass the
// step limit.
std::string DigitsBetweenRunaways(int runs) {
    std::string subject;
    for (int run = 0; run < runs; ++run) {
        subject += std::to_string(run % 10) + " " + std::string(30, 'a') + " ";
    }
    return subject;
}

Texts Digits(int runs) {
    Texts digits;
    for (int run = 0; run < runs; ++run) {
        digits.push_back(std::to_string(run % 10));
    }
    return digits;
}

bool IsPrefixOf(const Texts& prefix, const Texts& whole) {
    return prefix.size() <= whole.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

struct TimeLimitCase {
    const char* pattern;
    const char* head;  // then runs of 30 letters, each followed by a space
    int runs;
    const char* tail;
    Texts matches;
};

class PageTime : public ::testing::TestWithParam<TimeLimitCase> {};

TEST_P(PageTime, TheFirstSearchIsMadeWhenTheTimeIsUpAtOnce) {
    const TimeLimitCase& c = GetParam();
    std::string subject = c.head;
    for (int run = 0; run < c.runs; ++run) {
        subject += std::string(30, 'a') + " ";
    }
    subject += c.tail;
    RegexMatcher matcher(RegexLimits{.totalTime = std::chrono::milliseconds(0)});
    ASSERT_TRUE(matcher.Create(c.pattern, subject));
    EXPECT_EQ(Matches(matcher), c.matches) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(Runs, PageTime,
                         ::testing::Values(
                             // Every run holds a dozen positions that each take the whole attempt
                             // limit: the full subject would take minutes.
                             TimeLimitCase{"\\d|(a+)+!", "1 ", 200'000, "3", {"1"}},
                             // Every run opens with a space where an attempt, past the literal
                             // lead, takes the whole limit.
                             TimeLimitCase{" (a+)+!", " a! ", 400'000, "a!", {" a!"}}));

// The time runs out part of the way: the matches found until then are kept, the rest are not
// looked for.
TEST(PageTime, TheMatchesFoundBeforeTheTimeRunsOutAreKept) {
    TestClock clock{.step = std::chrono::milliseconds(1)};
    RegexMatcher matcher(clock.Limits(std::chrono::milliseconds(50)));
    ASSERT_TRUE(matcher.Create("\\d|(a+)+!", DigitsBetweenRunaways(200)));
    const Texts found = Matches(matcher);
    EXPECT_GT(found.size(), 1u);
    EXPECT_LT(found.size(), 200u);
    EXPECT_TRUE(IsPrefixOf(found, Digits(200)));
}

// The caller's pauses come while Create runs, and the time they take is not matching time.
TEST(PageTime, PausesComeAndTheirTimeDoesNotCount) {
    TestClock clock{.step = std::chrono::microseconds(100)};
    RegexMatcher matcher(clock.Limits(std::chrono::seconds(1)));
    int pauses = 0;
    const RegexPause pause = [&] {
        ++pauses;
        clock.now += std::chrono::hours(1);
        return true;
    };
    ASSERT_TRUE(matcher.Create("\\d|(a+)+!", DigitsBetweenRunaways(200), {}, pause));
    EXPECT_EQ(Matches(matcher), Digits(200));
    EXPECT_GE(pauses, 10);
}

// A pause that says stop ends the matching; what was found before it stays. One that comes
// during the conversion of a large subject ends Create before its first search.
TEST(PageTime, APauseThatSaysStopEndsTheMatching) {
    TestClock clock{.step = std::chrono::milliseconds(3)};
    RegexMatcher matcher(clock.Limits(std::chrono::seconds(10)));
    int pauses = 0;
    const RegexPause stopAtTheThird = [&] { return ++pauses < 3; };
    ASSERT_TRUE(matcher.Create("\\d|(a+)+!", DigitsBetweenRunaways(200), {}, stopAtTheThird));
    EXPECT_EQ(pauses, 3);
    const Texts found = Matches(matcher);
    EXPECT_GT(found.size(), 0u);
    EXPECT_LT(found.size(), 200u);
    EXPECT_TRUE(IsPrefixOf(found, Digits(200)));

    TestClock slowClock{.step = std::chrono::milliseconds(10)};
    RegexMatcher stopped(slowClock.Limits(std::chrono::seconds(10)));
    const RegexPause stop = [] { return false; };
    ASSERT_TRUE(stopped.Create("\\d", std::string(3u << 20, '1'), {}, stop));
    EXPECT_EQ(stopped.MatchCount(), 0);
}

struct ReplaceCase {
    const char* pattern;
    const char* subject;
    bool global;
    const char* replacement;
    const char* result;
};

class Replacements : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(Replacements, ReplaceTheMatches) {
    const ReplaceCase& c = GetParam();
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(c.pattern, c.subject, {.global = c.global}));
    EXPECT_EQ(matcher.Replace(c.replacement), c.result) << c.replacement;
}

INSTANTIATE_TEST_SUITE_P(
    References, Replacements,
    ::testing::Values(ReplaceCase{"(\\w)=(\\d)", "a=1 b=2", true, "$2:$1", "1:a 2:b"},
                      ReplaceCase{"(\\w)=(\\d)", "a=1 b=2", false, "$2:$1", "1:a b=2"},
                      ReplaceCase{"\\d", "a1b2", true, "[$&]", "a[1]b[2]"},
                      ReplaceCase{"b", "abc", true, "<$`|$'>", "a<a|c>c"},
                      ReplaceCase{"b", "abc", true, "$$ $ $x $0 $", "a$ $ $x $0 $c"},
                      ReplaceCase{"(b)", "abc", true, "$12", "ab2c"},  // no group 12
                      ReplaceCase{"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "abcdefghijkl", true,
                                  "$12$11$1", "lka"},
                      ReplaceCase{"(x)?b", "abc", true, "[$1]", "a[]c"},
                      ReplaceCase{"z", "abc", true, "y", "abc"},
                      ReplaceCase{"", "ab", true, "-", "-a-b-"},
                      ReplaceCase{"\xd6\xd0", "\xd6\xd0\xce\xc4", true, "\xf3\x77",
                                  "\xf3\x77\xce\xc4"}));

TEST(RegexMatcher, CreateReplacesEverythingOfTheLastRun) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("(\\d)(\\d)", "12 34 56"));
    ASSERT_TRUE(matcher.Create("[a-z]", "xy"));
    EXPECT_EQ(matcher.MatchCount(), 2);
    EXPECT_EQ(matcher.SubmatchCount(), 0);
    EXPECT_EQ(matcher.Replace("-"), "--");
    EXPECT_EQ(matcher.GetPattern(), "[a-z]");
}

TEST(RegexMatcher, AnotherPatternOrOtherOptionsAfterARepeatedOneTakeEffect) {
    const std::string subject = "Ab\nab\nAB";
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("^ab$", subject));
    ASSERT_TRUE(matcher.Create("^ab$", subject));
    EXPECT_EQ(Matches(matcher), (Texts{"Ab", "ab", "AB"}));

    ASSERT_TRUE(matcher.Create("^ab$", subject, {.caseSensitive = true}));
    EXPECT_EQ(Matches(matcher), (Texts{"ab"})) << "case sensitive";
    ASSERT_TRUE(matcher.Create("^ab$", subject, {.caseSensitive = true, .multiline = false}));
    EXPECT_EQ(Matches(matcher), Texts{}) << "not multi-line";
    ASSERT_TRUE(matcher.Create("^ab$", subject, {.multiline = false}));
    EXPECT_EQ(Matches(matcher), Texts{});
    ASSERT_TRUE(matcher.Create("^ab$", subject));
    EXPECT_EQ(Matches(matcher), (Texts{"Ab", "ab", "AB"})) << "the defaults again";
    ASSERT_TRUE(matcher.Create("^ab$", subject, {.global = false}));
    EXPECT_EQ(Matches(matcher), (Texts{"Ab"})) << "not global";

    ASSERT_TRUE(matcher.Create("(a)(b)", subject));
    EXPECT_EQ(matcher.SubmatchCount(), 2);
    EXPECT_EQ(matcher.SubmatchText(3, 2), "B");
    ASSERT_TRUE(matcher.Create("b", subject));
    EXPECT_EQ(matcher.SubmatchCount(), 0);
    EXPECT_EQ(Matches(matcher), (Texts{"b", "b", "B"}));
}

TEST(RegexMatcher, RepeatedPatternRunsOverEachNewSubject) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(Gbk("(\\d+)号"), Gbk("1号 22号")));
    ASSERT_TRUE(matcher.Create(Gbk("(\\d+)号"), Gbk("333号")));
    ASSERT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.SubmatchText(1, 1), "333");
    ASSERT_TRUE(matcher.Create(Gbk("(\\d+)号"), ""));
    EXPECT_EQ(matcher.MatchCount(), 0);
}

TEST(RegexMatcher, QuoteSubstitutionDecidesWhichPatternIsReused) {
    const std::string pattern = Gbk("=#引号(.)");
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create(pattern, Gbk("=\"x =#引号y"), {.substituteQuotes = true}));
    EXPECT_EQ(Matches(matcher), (Texts{"=\"x"}));
    ASSERT_TRUE(matcher.Create(pattern, Gbk("=\"x =#引号y")));
    EXPECT_EQ(Matches(matcher), (Texts{Gbk("=#引号y")}));
    ASSERT_TRUE(matcher.Create("=\"(.)", Gbk("=\"x =#引号y")));
    EXPECT_EQ(Matches(matcher), (Texts{"=\"x"}));
}

TEST(RegexMatcher, ValidPatternAfterAnInvalidRepeatOfItCompilesAgain) {
    RegexMatcher matcher;
    EXPECT_FALSE(matcher.Create("(a", "a"));
    EXPECT_FALSE(matcher.Create("(a", "a"));
    EXPECT_EQ(matcher.MatchCount(), 0);
    ASSERT_TRUE(matcher.Create("(a)", "a"));
    ASSERT_TRUE(matcher.Create("(a)", "aa"));
    EXPECT_EQ(matcher.MatchCount(), 2);
    EXPECT_FALSE(matcher.Create("(a", "a"));
    EXPECT_EQ(matcher.MatchCount(), 0);
    ASSERT_TRUE(matcher.Create("(a)", "a"));
    EXPECT_EQ(matcher.SubmatchText(1, 1), "a");
}

}  // namespace
}  // namespace varnel::test
