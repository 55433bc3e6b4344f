#pragma once

// Every answer a RegexMatcher gives after one Create, gathered so that two matchers can be
// compared whole: the counts, every match and group text (numbers out of range included), the
// result of a few replacements, and the group texts again once only those are kept. Needs only
// text/.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/regex_matcher.h"

namespace varnel::test {

struct MatcherAnswers {
    bool created = false;
    std::int32_t matchCount = 0;
    std::int32_t submatchCount = 0;
    std::vector<std::string> matchTexts;
    std::vector<std::string> submatchTexts;
    std::vector<std::string> replaced;
    std::int32_t keptMatchCount = 0;
    std::vector<std::string> keptSubmatchTexts;

    bool operator==(const MatcherAnswers&) const = default;
};

// References of every kind, Chinese text, a lone lead byte before a "$" and a broken pair.
inline const std::vector<std::string>& ReplacementsToCompare() {
    static const std::vector<std::string> replacements = {
        "[$1|$&|$`|$']", "$2$$-$9$12", "\xd6\xd0$3\xce\xc4", "\x81$1\x81\x40\xff", "",
    };
    return replacements;
}

inline std::vector<std::string> AllSubmatchTexts(const RegexMatcher& matcher) {
    std::vector<std::string> texts;
    const std::int32_t groups = matcher.SubmatchCount();
    for (std::int32_t i = 0; i <= matcher.MatchCount() + 1; ++i) {
        for (std::int32_t j = -1; j <= groups + 1; ++j) {
            texts.push_back(matcher.SubmatchText(i, j));
        }
    }
    return texts;
}

// Runs `pattern` over `subject` with `matcher` and reads every answer; the matcher is left with
// only its group texts.
inline MatcherAnswers AnswersOf(RegexMatcher& matcher, std::string_view pattern,
                                std::string_view subject, RegexOptions options = {}) {
    MatcherAnswers answers;
    answers.created = matcher.Create(pattern, subject, options);
    answers.matchCount = matcher.MatchCount();
    answers.submatchCount = matcher.SubmatchCount();
    for (std::int32_t i = 0; i <= answers.matchCount + 1; ++i) {
        answers.matchTexts.push_back(matcher.MatchText(i));
    }
    answers.submatchTexts = AllSubmatchTexts(matcher);
    for (const std::string& replacement : ReplacementsToCompare()) {
        answers.replaced.push_back(matcher.Replace(replacement));
    }
    matcher.KeepOnlyGroupTexts();
    answers.keptMatchCount = matcher.MatchCount();
    answers.keptSubmatchTexts = AllSubmatchTexts(matcher);
    return answers;
}

}  // namespace varnel::test
