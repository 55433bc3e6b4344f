// The search over GBK bytes: which patterns the check lets through, and that every answer of a
// matcher that searches the bytes equals the answer of one that always searches UTF-8.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/matcher_answers.h"
#include "tests/text/test_bytes.h"
#include "text/byte_search_check.h"
#include "text/charset.h"
#include "text/regex_matcher.h"

namespace varnel::test {
namespace {

struct CheckCase {
    const char* pattern;
    const char* why;
};

class AcceptedPatterns : public ::testing::TestWithParam<CheckCase> {};
class RefusedPatterns : public ::testing::TestWithParam<CheckCase> {};

TEST_P(AcceptedPatterns, SearchOverGbkBytes) {
    EXPECT_TRUE(SearchesAlikeInGbkBytes(GetParam().pattern))
        << GetParam().pattern << ": " << GetParam().why;
}

TEST_P(RefusedPatterns, SearchOverUtf8) {
    EXPECT_FALSE(SearchesAlikeInGbkBytes(GetParam().pattern))
        << GetParam().pattern << ": " << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AcceptedPatterns,
    ::testing::Values(
        CheckCase{"\n", "one line feed"}, CheckCase{"\\s", "a blank, escaped"},
        CheckCase{"[<>]x", "a class below 0x40 first"},
        CheckCase{"\\d{2,}x", "digits first, at least one"},
        CheckCase{"\\x22(.*?)\\x22", "a lazy gap before a quote"},
        CheckCase{"<b>(.*?)</b>", "a gap in a group, then '<'"},
        CheckCase{"<[^<>]*>", "a negated class of members below 0x40"},
        CheckCase{"\"[^\"]+\"", "a gap of at least one"}, CheckCase{"=\\S*;", "\\S as a gap"},
        CheckCase{"=\\D+?;", "\\D as a lazy gap"},
        CheckCase{"<\\s\\S.*?>", "a lone any-ish atom directly before a lazy gap"},
        CheckCase{"<.[^\"]*\"", "a lone '.' directly before a greedy gap"},
        CheckCase{"<a[\\s\\S]*", "a greedy gap at the end"},
        CheckCase{"<a.+", "a greedy gap of at least one at the end"},
        CheckCase{"<a[\\s|\\S]*?", "a lazy gap that may be empty at the end"},
        CheckCase{"<.*$", "'$' after a gap"}, CheckCase{"<(?:.*?)>", "a non-capturing group"},
        CheckCase{"(<)(a)(.*?)(:)", "groups all round"}, CheckCase{"((<))", "nested groups"},
        CheckCase{"<\\w+[a-zA-Z0-9_-]{2,5}?\\d*B?", "ASCII atoms take any quantifier"},
        CheckCase{"<^a$", "'^' and '$' after ASCII atoms"},
        CheckCase{"\\n[\\x20-\\x3f]+", "a range below 0x40"},
        CheckCase{"<\\x41\\t\\r\\f\\-\\.\\\\", "escapes of single characters"},
        CheckCase{"<[^\\s\\d]*:", "a negated class of \\s and \\d"},
        CheckCase{"<[\\S\\W]*:", "a class that holds \\S"}, CheckCase{"<.{0,}:", "{0,} is '*'"},
        CheckCase{"<.{1,}?:", "{1,}? is '+?'"}, CheckCase{"<[^]*?>", "'[^]' matches anything"},
        CheckCase{"<.*?(\\s)", "a gap followed through '(' by \\s"},
        CheckCase{"<(.*?)(:)", "a gap followed through ')' and '(' by ':'"}));

INSTANTIATE_TEST_SUITE_P(
    Shapes, RefusedPatterns,
    ::testing::Values(
        CheckCase{"", "no first atom"}, CheckCase{"a<", "a first atom from 0x40 up"},
        CheckCase{"\\w<", "\\w first"}, CheckCase{"<?", "a first atom that may be absent"},
        CheckCase{"^<", "'^' first"}, CheckCase{".*<", "a gap first"},
        CheckCase{"(?:<)?", "a quantified group"}, CheckCase{"<(a)*", "a quantified group"},
        CheckCase{"<|>", "alternation"}, CheckCase{"(<)\\1", "a back reference"},
        CheckCase{"<(?=a)", "lookahead"}, CheckCase{"<(?<=a)", "lookbehind"},
        CheckCase{"<(?!a)", "negative lookahead"}, CheckCase{"(?<n><)", "a named group"},
        CheckCase{"(?i)<", "inline options"}, CheckCase{"<(*SKIP)", "a verb"},
        CheckCase{"<(?C1)", "a callout"}, CheckCase{"(?|<)", "a branch reset"},
        CheckCase{"<\\b", "\\b"}, CheckCase{"<\\B", "\\B"}, CheckCase{"<\\A", "\\A"},
        CheckCase{"<\\z", "\\z"}, CheckCase{"<\\Z", "\\Z"}, CheckCase{"<\\G", "\\G"},
        CheckCase{"<\\h", "\\h"}, CheckCase{"<\\H", "\\H"}, CheckCase{"<\\v", "\\v"},
        CheckCase{"<\\V", "\\V"}, CheckCase{"<\\R", "\\R"}, CheckCase{"<\\X", "\\X"},
        CheckCase{"<\\C", "\\C"}, CheckCase{"<\\pL", "\\p"}, CheckCase{"<\\PL", "\\P"},
        CheckCase{"<\\Qa\\E", "a quote"}, CheckCase{"<\\K", "\\K"}, CheckCase{"<\\u0041", "\\u"},
        CheckCase{"<\\x80", "\\x of 0x80"}, CheckCase{"<\\xe4", "\\x above 0x80"},
        CheckCase{"<\\x4", "\\x of one digit"}, CheckCase{"<\\0", "an octal escape"},
        CheckCase{"<\\cA", "a control escape"}, CheckCase{"<\\N", "\\N"},
        CheckCase{"<a++", "a possessive quantifier"}, CheckCase{"<a*+", "a possessive quantifier"},
        CheckCase{"<[[:alpha:]]", "a POSIX class"}, CheckCase{"<\xd6\xd0", "a Chinese character"},
        CheckCase{"<[\xd6]", "a byte above 0x7f"},
        CheckCase{"<\\W*:", "\\W: a trail byte can be a letter"},
        CheckCase{"<[^a]*:", "a negated class with a letter"},
        CheckCase{"<[^\\w]*:", "a negated class with \\w"},
        CheckCase{"<[^\\S]*:", "a negated class with \\S"},
        CheckCase{"<[\\W]*:", "a class of \\W alone"},
        CheckCase{"<.{2}:", "an any-ish atom repeated a fixed count"},
        CheckCase{"<.?:", "an optional any-ish atom"},
        CheckCase{"<.{2,}:", "an any-ish atom at least twice"},
        CheckCase{"<.{1,3}:", "an any-ish atom a bounded count"},
        CheckCase{"<.:", "a lone any-ish atom before no gap"},
        CheckCase{"<\\S.+?:", "a lone any-ish atom before a gap of at least one"},
        CheckCase{"<(\\S).*?:", "a group edge between a lone any-ish atom and its gap"},
        CheckCase{"<.*?a", "a letter after a gap"}, CheckCase{"<.*?\\w", "\\w after a gap"},
        CheckCase{"<.*?[:a]", "a class with a letter after a gap"},
        CheckCase{"<.*?:?", "an optional atom after a gap"},
        CheckCase{"<.*?.*?:", "a gap after a gap"}, CheckCase{"<.*?^", "'^' after a gap"},
        CheckCase{"<.+?", "'+?' at the end"},
        CheckCase{"<\\S.*?", "a lone any-ish atom and a lazy gap at the end"},
        CheckCase{"<.*?(a)", "a letter after a gap, through '('"},
        CheckCase{"[]<", "an empty class"}, CheckCase{"<[]", "an empty class"},
        CheckCase{"<{", "a brace that is no quantifier"}, CheckCase{"<a{2", "an open count"},
        CheckCase{"<a{,2}", "a count without its least"}, CheckCase{"<]", "a bare ']'"},
        CheckCase{"<}", "a bare '}'"}, CheckCase{"<(", "an open group"},
        CheckCase{"<)", "a close without an open"}, CheckCase{"<[a", "an open class"},
        CheckCase{"<\\", "a trailing backslash"}, CheckCase{"<[\\d-z]", "a set in a range"},
        CheckCase{"<[z-a]", "a reversed range"}, CheckCase{"<a{70000}", "a count too large"},
        CheckCase{"<**", "a quantifier of a quantifier"}, CheckCase{"<$*", "a quantified '$'"}));

// With case ignored, the UTF-8 way folds ASCII letters with some non-ASCII characters (U+017F,
// U+212A): none of them may be a character that GBK text can hold, or a letter of the pattern
// would match it there and not in the bytes.
TEST(ByteSearch, NoGbkCharacterMatchesAnAsciiAtomOverUtf8) {
    // Every single byte and pair that reads as one non-ASCII character, and a broken byte
    // (U+FFFD), each on a line of its own.
    std::string everyCharacter = "\xff\n";
    std::int32_t lines = 1;
    for (unsigned lead = 0x80; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0; trail <= 0xFE; trail = trail == 0 ? 0x40 : trail + 1) {
            std::string gbk(1, static_cast<char>(lead));
            if (trail != 0) {
                gbk.push_back(static_cast<char>(trail));
            }
            const std::string utf8 = GbkToUtf8(gbk);
            if (utf8 != "\xef\xbf\xbd" && std::all_of(utf8.begin(), utf8.end(), [](char c) {
                    return static_cast<unsigned char>(c) >= 0x80;
                })) {
                everyCharacter += gbk + "\n";
                ++lines;
            }
        }
    }
    ASSERT_GT(lines, 20'000);
    for (const char* pattern :
         {"[a-z]", "[A-Z]", "k", "K", "s", "S", "\\w", "\\d", "[\\w\\d]", "[^\\W]", "\\s"}) {
        RegexMatcher matcher(RegexLimits{}, RegexSubjectForm::kUtf8Always);
        ASSERT_TRUE(matcher.Create(pattern, everyCharacter, {.caseSensitive = false}));
        // The line feeds alone are ASCII.
        EXPECT_EQ(matcher.MatchCount(), std::string_view(pattern) == "\\s" ? lines : 0) << pattern;
    }
}

// ---- the differential comparison

// GBK pieces that subjects are built of: Chinese, pairs whose trail byte is ASCII, lead bytes
// before ASCII that they do not complete, lone bytes that are no pair, pairs that are no
// character, letters of both cases (k and s among them), and the bytes the patterns look for.
const std::vector<std::string>& SubjectPieces() {
    static const std::vector<std::string> pieces = {
        "\xd6\xd0", "\xce\xc4", "\xf3\x77", "\xa1\xa1", "\x81\x40", "\xb0\x61", "\xd6\x5c",
        "\x81\x7e", "\xa1\x40", "\x81\"",   "\xfe<",    "\x81:",    "\x81",     "\x80",
        "\xff",     "\xa2\xa0", "\xfe\xfe", "a",        "A",        "k",        "K",
        "s",        "S",        "z",        "_",        "0",        "12",       "<p>",
        "\n",       " ",        "\t",       ":",        "&",        ";",        "\"",
        "=",        ">",        "<",        "$",        "x",        "b>",       "</b>",
        "&nbsp;",   "\r\n",     "\xb0",
    };
    return pieces;
}

std::string RandomSubject(std::mt19937& random, std::size_t pieces) {
    const std::vector<std::string>& from = SubjectPieces();
    std::uniform_int_distribution<std::size_t> pick(0, from.size() - 1);
    std::string subject;
    for (std::size_t i = 0; i < pieces; ++i) {
        subject += from[pick(random)];
    }
    return subject;
}

template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

// A pattern of the shape the check lets through, built at random: an opening atom below 0x40,
// then pieces (ASCII atoms, gaps each followed by an atom below 0x40 or "$"), some in groups,
// and perhaps a gap at the end. `nearMisses` mixes in what the check must refuse: letters and
// optional atoms after gaps, gaps that stop short at the end, any-ish atoms with other counts or
// a group edge before their gap, \W and negated classes with letters.
std::string RandomPattern(std::mt19937& random, bool nearMisses = false) {
    static const std::vector<std::string> boundaries = {
        "\n", ":", "&",   "<",      "\\x22", "\"",     " ",   "\\s", "[<>]",
        "=",  ";", "\\n", "[ \\t]", "\\d",   "[\\s:]", "\\$", ">"};
    static const std::vector<std::string> boundaryCounts = {"", "", "", "+", "{1,2}", "+?"};
    static const std::vector<std::string> asciiAtoms = {
        "a", "B", "[a-z]", "\\w", "[A-Fx-z0-9]", "_", "k", "s", "p", "\\d", "b>"};
    static const std::vector<std::string> asciiCounts = {"",   "",   "*",   "+",     "?",    "*?",
                                                         "+?", "??", "{2}", "{1,3}", "{2,}?"};
    static const std::vector<std::string> gaps = {
        ".*?",     ".*",   ".+",    ".+?",   "[\\s|\\S]*?", "[\\s\\S]*", "[^\"]*",
        "[^<>]*?", "\\S*", "\\D+?", "[^]*?", "\\S.*?",      "\\S.*",     ".[^\"]*"};
    static const std::vector<std::string> endGaps = {"[\\s|\\S]*?", ".*",      ".+",
                                                     "\\S*",        "[^\"]*?", "\\S[^<]*"};
    static const std::vector<std::string> nearBoundaries = {"a", "\\w", "[:a]", "k", "S"};
    static const std::vector<std::string> nearCounts = {"?", "*", "*?"};
    static const std::vector<std::string> nearGaps = {".?",     ".{2}", "\\W*",    "[^a]*",
                                                      "\\S.+?", "..*?", "(\\S).*?"};
    static const std::vector<std::string> nearEndGaps = {".+?", "\\S.*?", "\\S.+?", "[^k]*"};
    std::uniform_int_distribution<int> percent(0, 99);
    auto pick = [&](const std::vector<std::string>& usual, const std::vector<std::string>& odd) {
        return nearMisses && percent(random) < 30 ? Pick(random, odd) : Pick(random, usual);
    };
    auto grouped = [&](const std::string& piece) {
        const int roll = percent(random);
        return roll < 30 ? "(" + piece + ")" : roll < 40 ? "(?:" + piece + ")" : piece;
    };
    std::string pattern = grouped(Pick(random, boundaries) + Pick(random, boundaryCounts));
    const int pieces = std::uniform_int_distribution<int>(0, 5)(random);
    for (int i = 0; i < pieces; ++i) {
        const int kind = percent(random);
        if (kind < 35) {
            pattern += grouped(Pick(random, asciiAtoms) + Pick(random, asciiCounts));
        } else if (kind < 45) {
            pattern += grouped(Pick(random, boundaries));
        } else if (kind < 50) {
            pattern += percent(random) < 50 ? "^" : "$";
        } else {
            const std::string follow = percent(random) < 10 ? "$"
                                                            : pick(boundaries, nearBoundaries) +
                                                                  pick(boundaryCounts, nearCounts);
            const std::string gap = pick(gaps, nearGaps);
            pattern +=
                percent(random) < 50 ? grouped(gap) + grouped(follow) : grouped(gap + follow);
        }
    }
    if (percent(random) < 30) {
        pattern += grouped(pick(endGaps, nearEndGaps));
    }
    return pattern;
}

// The patterns written out: the shapes of the program's result pattern among them.
const std::vector<std::string>& WrittenPatterns() {
    static const std::vector<std::string> patterns = {
        "\n<p class=\"m-meta\">\n[\\s|\\S]*?: (.*?)&nbsp;&nbsp;[\\s|\\S]*?: (.*?)&nbsp;&nbsp;",
        "<a href=\\x22(.*?)\\x22 alt=\\x22.*?(\\s\\S.*?)\\x22>[\\s|\\S]*?",
        "<b>(.*?)</b>",
        "\"([^\"]*)\"",
        ":(\\S*);",
        "<(\\w+)>",
        "\\s(\\S.*)$",
        "&(.+)&",
        "\n(.*)",
        ":",
        "(<)(p)(>)",
        "<k?(s*?)",
        "=([^<>]*?)<",
        "\\x22(.+?)\\x22",
    };
    return patterns;
}

const std::vector<RegexOptions>& OptionsToCompare() {
    static const std::vector<RegexOptions> options = {
        {},
        {.caseSensitive = true},
        {.multiline = false},
        {.global = false},
        {.caseSensitive = true, .multiline = false, .global = false},
    };
    return options;
}

// Runs both ways and compares every answer; returns whether the bytes were searched.
bool ExpectSameAnswers(const std::string& pattern, const std::string& subject,
                       const RegexOptions& options, RegexLimits limits) {
    RegexMatcher bytes(limits);
    RegexMatcher utf8(limits, RegexSubjectForm::kUtf8Always);
    const MatcherAnswers fromUtf8 = AnswersOf(utf8, pattern, subject, options);
    RegexMatcher probe(limits);
    probe.Create(pattern, subject, options);
    const bool searchedBytes = probe.SearchedGbkBytes();
    const MatcherAnswers fromBytes = AnswersOf(bytes, pattern, subject, options);
    EXPECT_EQ(fromBytes, fromUtf8)
        << "pattern " << ToHex(pattern) << " (" << pattern << ")\nsubject " << ToHex(subject)
        << "\ncase sensitive " << options.caseSensitive << ", multi-line " << options.multiline
        << ", global " << options.global << ", steps " << limits.attemptSteps;
    return searchedBytes;
}

TEST(ByteSearch, WrittenPatternsGiveTheSameAnswersAsUtf8) {
    std::mt19937 random(1);
    std::vector<std::string> subjects = {
        "",
        "\n<p class=\"m-meta\">\n\xb4\xb4: 2024-01-01&nbsp;&nbsp;\xce\xc4: 3&nbsp;&nbsp;",
        "<a href=\"magnet:?xt=\xd6\xd0\" alt=\"x \xd6\xd0\x81\x40\xb0\x61\">tail",
        "<b>\xb0\x61</b><b>\x81\x40"
        "a</b><b></b>",
        "\"\x81\" \"\xff\x80\" \"\"",
        ":\xd6\xd0;:;:\x81;",
        "<K><s><\xb0\x61><kS>",
        " \xd6\xd0\xce\xc4\n \x81\n",
    };
    for (int i = 0; i < 200; ++i) {
        subjects.push_back(RandomSubject(random, static_cast<std::size_t>(i % 40)));
    }
    for (const std::string& pattern : WrittenPatterns()) {
        ASSERT_TRUE(SearchesAlikeInGbkBytes(pattern)) << pattern;
        for (const std::string& subject : subjects) {
            for (const RegexOptions& options : OptionsToCompare()) {
                EXPECT_TRUE(ExpectSameAnswers(pattern, subject, options, {}))
                    << "the bytes were not searched: " << pattern;
            }
        }
    }
}

TEST(ByteSearch, GeneratedPatternsGiveTheSameAnswersAsUtf8) {
    std::mt19937 random(2);
    for (int p = 0; p < 400; ++p) {
        const std::string pattern = RandomPattern(random);
        ASSERT_TRUE(SearchesAlikeInGbkBytes(pattern)) << pattern;
        for (int s = 0; s < 25; ++s) {
            const std::string subject = RandomSubject(random, static_cast<std::size_t>(s * 2));
            const RegexOptions& options = Pick(random, OptionsToCompare());
            EXPECT_TRUE(ExpectSameAnswers(pattern, subject, options, {}))
                << "the bytes were not searched: " << pattern;
        }
    }
}

// Patterns near the accepted shape, with a rule of the check broken here and there: whichever
// the check lets through must give the same answers as over UTF-8 (the others run over UTF-8
// both ways).
TEST(ByteSearch, NearMissesThatTheCheckLetsThroughGiveTheSameAnswers) {
    std::mt19937 random(4);
    int accepted = 0;
    for (int p = 0; p < 1500; ++p) {
        const std::string pattern = RandomPattern(random, true);
        if (!SearchesAlikeInGbkBytes(pattern)) {
            continue;
        }
        ++accepted;
        for (int s = 0; s < 25; ++s) {
            const std::string subject = RandomSubject(random, static_cast<std::size_t>(s * 2));
            ExpectSameAnswers(pattern, subject, Pick(random, OptionsToCompare()), {});
        }
    }
    EXPECT_GT(accepted, 0);
}

// For each rule of the check, a pattern that breaks it and a subject over whose bytes that
// pattern would find other matches or groups than over UTF-8. The check refuses them all, so
// both matchers search UTF-8 and agree; a check that let one through would show here.
struct RuleCase {
    const char* pattern;
    const char* subject;
};

class RefusedForAReason : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RefusedForAReason, GiveTheSameAnswersAsUtf8) {
    EXPECT_FALSE(SearchesAlikeInGbkBytes(GetParam().pattern)) << GetParam().pattern;
    for (const RegexOptions& options : OptionsToCompare()) {
        ExpectSameAnswers(GetParam().pattern, GetParam().subject, options, {});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RefusedForAReason,
    ::testing::Values(RuleCase{"<.*?a",
                               "<\xb0\x61"
                               "a"},  // a letter after a gap: a trail byte
                      RuleCase{"<.*?:?\x22", "<\xd6\xd0\x22"},  // an optional atom after a gap
                      RuleCase{"<.*?.*?:", "<\xd6\xd0:"},       // a gap after a gap
                      RuleCase{"<\\S.+?:",
                               "<\xd6\xd0:"},  // a lone atom before a gap of one or more
                      RuleCase{"<(\\S).*?:", "<\xd6\xd0:"},  // a group edge inside a character
                      RuleCase{"<.+?", "<\xd6\xd0"},         // stopping short at the end
                      RuleCase{"<\\S.*?", "<\xd6\xd0"},      // stopping short at the end
                      RuleCase{"<.:", "<\xd6\xd0:"},         // a lone any-ish atom
                      RuleCase{"<.{2}:", "<\xd6\xd0:"},      // an any-ish atom counted
                      RuleCase{"<.?:", "<\xd6\xd0:<:"},      // an optional any-ish atom
                      RuleCase{"<\\W*:", "<\xd6\xd0:<\xd6\x5c:"},  // \W stops at a trail byte
                      RuleCase{"<[^a]*:", "<\xb0\x61:"},           // a negated class with a letter
                      RuleCase{"a(.)", "\xb0\x61\xd6\xd0"},        // a first atom from 0x40 up
                      RuleCase{"<?a", "\xb0\x61"},         // a first atom that may be absent
                      RuleCase{"<.*?^a", "<\xd6\xd0\na"},  // '^' after a gap
                      RuleCase{"<.*?(a)",
                               "<\xb0\x61"
                               "a"}));  // a letter through '('

// Over bytes a two-byte character costs a gap two steps, so an attempt can pass a small step
// limit there and not over UTF-8: the whole search then runs over UTF-8, and the answers are
// still those of the UTF-8 way, which gives up the same start positions. Long stretches of
// Chinese and of ASCII, and near misses, put attempts on both sides of the limit.
TEST(ByteSearch, AnswersStayTheSameUnderSmallStepLimits) {
    std::mt19937 random(3);
    auto repeated = [&random](const std::string& piece) {
        std::string text;
        const auto count = std::uniform_int_distribution<int>(0, 60)(random);
        for (int i = 0; i < count; ++i) {
            text += piece;
        }
        return text;
    };
    std::vector<std::string> patterns = WrittenPatterns();
    for (int p = 0; p < 60; ++p) {
        patterns.push_back(RandomPattern(random));
    }
    int searchedBytes = 0;
    int searchedUtf8 = 0;
    for (const std::string& pattern : patterns) {
        for (int s = 0; s < 12; ++s) {
            std::string subject;
            for (int part = 0; part < 6; ++part) {
                subject += repeated(Pick(random, SubjectPieces())) + RandomSubject(random, 3);
            }
            const auto steps = std::uniform_int_distribution<std::uint32_t>(30, 200)(random);
            const bool bytes = ExpectSameAnswers(pattern, subject, Pick(random, OptionsToCompare()),
                                                 {.attemptSteps = steps});
            ++(bytes ? searchedBytes : searchedUtf8);
        }
    }
    EXPECT_GT(searchedBytes, 0) << "no Create kept its byte search";
    EXPECT_GT(searchedUtf8, 0) << "no Create passed the step limit over bytes";
}

// A Create whose byte search passes the step limit runs over UTF-8 as a whole; the next one with
// the same pattern searches the bytes again.
TEST(ByteSearch, AnAttemptPastTheLimitOverBytesSendsTheWholeSearchToUtf8) {
    std::string longName;
    for (int i = 0; i < 80; ++i) {
        longName += "\xd6\xd0";
    }
    const std::string subject = "<b>x</b> <b>" + longName + "</b> <b>y</b>";
    RegexMatcher matcher(RegexLimits{.attemptSteps = 120});
    ASSERT_TRUE(matcher.Create("<b>(.*?)</b>", subject));
    EXPECT_FALSE(matcher.SearchedGbkBytes());
    RegexMatcher utf8(RegexLimits{.attemptSteps = 120}, RegexSubjectForm::kUtf8Always);
    ASSERT_TRUE(utf8.Create("<b>(.*?)</b>", subject));
    EXPECT_EQ(matcher.MatchCount(), utf8.MatchCount());
    for (std::int32_t i = 1; i <= utf8.MatchCount(); ++i) {
        EXPECT_EQ(matcher.SubmatchText(i, 1), utf8.SubmatchText(i, 1)) << i;
    }
    ASSERT_TRUE(matcher.Create("<b>(.*?)</b>", "<b>x</b>"));
    EXPECT_TRUE(matcher.SearchedGbkBytes());
    EXPECT_EQ(matcher.SubmatchText(1, 1), "x");
}

TEST(ByteSearch, OnlyPatternsTheCheckAcceptsSearchTheBytes) {
    const std::string subject = "<b>\xd6\xd0</b>";
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Create("<b>(.*?)</b>", subject));
    EXPECT_TRUE(matcher.SearchedGbkBytes());
    EXPECT_EQ(matcher.SubmatchText(1, 1), "\xd6\xd0");
    ASSERT_TRUE(matcher.Create("<b>(.*?)</b>|x", subject));
    EXPECT_FALSE(matcher.SearchedGbkBytes());
    EXPECT_EQ(matcher.SubmatchText(1, 1), "\xd6\xd0");
    RegexMatcher utf8(RegexLimits{}, RegexSubjectForm::kUtf8Always);
    ASSERT_TRUE(utf8.Create("<b>(.*?)</b>", subject));
    EXPECT_FALSE(utf8.SearchedGbkBytes());
    EXPECT_FALSE(matcher.Create("(<b>", subject));
    EXPECT_FALSE(matcher.SearchedGbkBytes());
}

}  // namespace
}  // namespace varnel::test
