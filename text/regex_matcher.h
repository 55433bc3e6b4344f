#pragma once

// One regular expression run over one subject text, its matches and capture groups read by
// number. Texts in and out are GBK, the engine sees them in UTF-8, and matching works on
// characters (a "." takes a whole Chinese character). The dialect is ECMAScript's, on PCRE2:
// - case is ignored unless asked otherwise; "^" and "$" match at line feeds in multi-line mode
//   ("^" after a line feed that ends the subject too), and "$" matches only at the very end
//   otherwise;
// - the line feed is the only newline: "." matches anything else;
// - "\s" is space, tab, line feed, carriage return, form feed and vertical tab, so "[\s|\S]"
//   matches any character; "\d" and "\w" are ASCII;
// - "\xhh" takes exactly two hex digits, "\uhhhh" four; "[]" matches nothing, "[^]" anything;
//   a back reference to a group that took no part matches the empty text;
// - global matching goes left to right without overlap; after an empty match the next search
//   starts one character further.
// Matching is bounded, so that no subject can hold the caller for long (RegexLimits):
// - an attempt, the engine's try at one start position, that takes more backtracking steps than
//   the limit is given up, and the search goes on at the next character: the matches before and
//   after it are all found.
// - all attempts of one Create share a time limit; when it is used up, the matches found so far
//   are kept and the rest of the subject is not searched.
//
// Numbers at this interface start at 1; a match or group number out of range, or a group that
// took no part in the match, reads as empty text.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// How Create reads its pattern. Left out, the options are the search's: case ignored,
// multi-line, global, no quote substitution.
struct RegexOptions {
    bool caseSensitive = false;     // letters match only in the case written
    bool multiline = true;          // "^" and "$" also match at line feeds
    bool global = true;             // every match, not only the first
    bool substituteQuotes = false;  // every "#引号" in the pattern stands for a double quote
};

// How much work one Create may do; tests shorten them. The defaults are the program's, measured
// with the result pattern on the development machine: a hit takes some 200 steps, one with a
// name of a thousand characters 2,100, while an attempt given up at 5,000 steps costs some 4 us
// (12 us while the subject was UTF-16). A megabyte of the worst stretch a page can hold (bare
// paragraph openings, an attempt every 19 bytes) then takes about 0.2 s, and 64 MiB of it end at
// the time limit, 1.6 s into Create.
struct RegexLimits {
    std::uint32_t attemptSteps = 5'000;          // per attempt
    std::chrono::milliseconds totalTime{1'500};  // for all attempts of one Create
};

class RegexMatcher {
  public:
    RegexMatcher();
    explicit RegexMatcher(RegexLimits limits);
    ~RegexMatcher();
    RegexMatcher(RegexMatcher&&) noexcept;
    RegexMatcher& operator=(RegexMatcher&&) noexcept;

    // Runs `pattern` over `subject` and keeps the matches. False when the pattern is invalid;
    // the previous matches are gone either way. The pattern compiled last is kept and used again
    // while the pattern text (after the substitution) and the case and multi-line options stay.
    bool Create(std::string_view pattern, std::string_view subject, RegexOptions options = {});

    std::int32_t MatchCount() const;
    std::string MatchText(std::int32_t match) const;
    std::string SubmatchText(std::int32_t match, std::int32_t group) const;
    // The number of capture groups of the pattern; 0 when nothing matched.
    std::int32_t SubmatchCount() const;

    // Keeps the text of every capture group of every match and releases the subject and the
    // match table: MatchCount, SubmatchCount and SubmatchText answer as before (and faster),
    // while MatchText and Replace give empty text until the next Create. For a caller that reads
    // the groups only, so that a large page is not held once more as the subject.
    void KeepOnlyGroupTexts();

    // The subject with each match kept by Create (all of them, or the first when `global` was
    // off) replaced by `replacement`, in which
    //   $1 to $99  the text of that group ($12 is group 12 when the pattern has that many
    //              groups, else group 1 followed by "2"; a group that took no part is empty),
    //   $&         the whole match,  $` the text before it,  $' the text after it,
    //   $$         one "$",
    // and any other "$" stands for itself. Empty before the first Create and after a failed one.
    std::string Replace(std::string_view replacement) const;

    // The pattern in force, after the quote substitution; empty before the first Create.
    std::string GetPattern() const { return pattern_; }

  private:
    static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);

    // A compiled pattern with what a search with it needs (defined with the engine).
    struct Engine;

    // Start and end offsets, in bytes of the subject in UTF-8, of each match and its groups:
    // (groupCount + 1) pairs per match, kUnset for a group that took no part.
    struct MatchTable {
        std::size_t groupCount = 0;
        std::vector<std::size_t> offsets;
    };

    // The GBK text of each group of each match, one after the other: group g of match m ends
    // at ends[(m - 1) * groupCount + g - 1] and starts where the one before it ends.
    struct GroupTexts {
        std::size_t matchCount = 0;
        std::string text;
        std::vector<std::size_t> ends;
    };

    struct Span {
        std::size_t begin;
        std::size_t end;
    };

    // Group 0 is the whole match.
    std::optional<Span> GroupSpan(std::int32_t match, std::int32_t group) const;
    std::string SpanText(std::int32_t match, std::int32_t group) const;
    std::size_t StoredMatchCount() const;
    void AppendReplacement(std::string_view replacement, std::size_t match, std::string& out) const;
    // Appends what the "$" reference that starts `reference` stands for; returns its length.
    std::size_t AppendReference(std::string_view reference, std::size_t match,
                                std::string& out) const;
    // How many of the leading digits name a group of the pattern: 2, 1 or 0.
    std::size_t ReferencedGroupDigits(std::string_view digits) const;

    // The subject in UTF-8, in room that the next Create writes over while it is large enough: a
    // page is then neither zero-filled first nor faulted into fresh memory each time.
    struct Subject {
        std::unique_ptr<char[]> room;
        std::size_t capacity = 0;
        std::size_t size = 0;
    };

    std::string_view SubjectText() const {
        return subject_.room ? std::string_view(subject_.room.get(), subject_.size) : "";
    }
    void AssignSubject(std::string_view gbk);
    // The subject from `begin` to `end`, in UTF-8.
    std::string_view TextOf(std::size_t begin, std::size_t end) const;

    RegexLimits limits_;
    std::string pattern_;
    Subject subject_;
    std::optional<MatchTable> matches_;  // absent before Create and after an invalid pattern
    std::optional<GroupTexts> groups_;   // present once KeepOnlyGroupTexts has run
    std::unique_ptr<Engine> engine_;     // the pattern compiled last, if it was valid
};

}  // namespace varnel
