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
// Matching is bounded, so that no subject holds the caller for long, and what it finds is kept
// (RegexLimits has the figures):
// - An attempt, the engine's try at one start position, first has `attemptSteps` backtracking
//   steps. One that needs more is tried again at the same position with twice as many, and so
//   on up to `longestAttemptSteps`. Each retry takes its steps from the retry budget of the
//   Create, `retryStepsPerByte` for every byte of the subject in UTF-8, and is made only while
//   the budget still holds them. An attempt given up (past the longest limit, or the budget
//   spent) gives up its start position only: the search goes on at the next character.
// - A match found by a retry is kept only where no match of an attempt within `attemptSteps`
//   starts inside it; else that match is the next one, and the start positions before it are
//   not retried. So every match that attempts of `attemptSteps` alone find is found, and the
//   retries add the matches that need longer attempts and stand clear of those.
// - For long matches this means: an attempt takes about a step for each character it spans, so
//   the retries find any match of up to some two million characters (a hit of the result
//   pattern whose fields hold a megabyte of text, in any script). The retries at one match take
//   less than four times the steps it needs, and it brings about as many bytes to the budget as
//   it needs steps: on a subject where attempts pass `attemptSteps` only at such long matches
//   (an ordinary result page), every one of them is found. Attempts that pass the limit without
//   a match (a page built against the pattern) spend the budget instead, `retryStepsPerByte`
//   steps a byte at most on top of the plain search, and a long match after them may then be
//   given up.
// - The matching of one Create has `totalTime`: its searches, from the first on, not the
//   conversion of the subject before them nor the caller's pauses. When the time is used up,
//   every match found so far is kept and the rest of the subject is not searched; the first
//   search is made however little time there is.
// - A caller that wants its thread meanwhile (a window that stays live) gives Create a pause:
//   Create calls it between bounded pieces of its work (searches, retries, pieces of the
//   subject's conversion) whenever kRegexPauseEvery has passed since Create began or the pause
//   last returned. One piece takes a few milliseconds at most (a retry at the longest limit
//   about 8 ms on the development machine). A pause that returns false ends the matching as
//   the end of its time does.
//
// Numbers at this interface start at 1; a match or group number out of range, or a group that
// took no part in the match, reads as empty text.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// How much work one Create may do; tests shorten them and give their own clock. The defaults
// are the program's, measured with the result pattern on the development machine: a hit takes
// some 250 steps and a step a character of its fields (5,100 for a name of 2,500 characters,
// which stands in the link and in the name cell), a step takes some 3 ns, and an attempt given
// up at 5,000 steps some 7 us. The large page of 130,218 hits (62 MiB) takes 0.2 s on two cores
// and 0.35 s with a second job busy on both; a megabyte of the worst stretch a page can hold
// (bare paragraph openings, an attempt every 19 bytes) 0.8 s and 2.3 s. The time bound leaves
// both whole on a machine four times slower than that, and ends 64 MiB of the worst stretch.
struct RegexLimits {
    std::uint32_t attemptSteps = 5'000;             // an attempt's first try
    std::uint32_t longestAttemptSteps = 2'560'000;  // an attempt's last retry
    std::uint32_t retryStepsPerByte = 4;            // the retry budget
    std::chrono::milliseconds totalTime{10'000};    // for the matching of one Create
    std::function<std::chrono::steady_clock::time_point()> clock{};  // steady_clock when empty
};

// Called by Create between bounded pieces of its work, at least this often while it runs; false
// ends the matching, and Create keeps what it has found.
using RegexPause = std::function<bool()>;
inline constexpr std::chrono::milliseconds kRegexPauseEvery{8};

class RegexMatcher {
  public:
    RegexMatcher();
    explicit RegexMatcher(RegexLimits limits);
    ~RegexMatcher();
    RegexMatcher(RegexMatcher&&) noexcept;
    RegexMatcher& operator=(RegexMatcher&&) noexcept;

    // Runs `pattern` over `subject` and keeps the matches, taking `pause` on the way (see
    // above). False when the pattern is invalid; the previous matches are gone either way. The
    // pattern compiled last is kept and used again while the pattern text (after the
    // substitution) and the case and multi-line options stay.
    bool Create(std::string_view pattern, std::string_view subject, RegexOptions options = {},
                const RegexPause& pause = {});

    std::int32_t MatchCount() const;
    std::string MatchText(std::int32_t match) const;
    std::string SubmatchText(std::int32_t match, std::int32_t group) const;
    // The number of capture groups of the pattern; 0 when nothing matched.
    std::int32_t SubmatchCount() const;

    // Keeps the text of every capture group of every match and releases the subject and the
    // match table: MatchCount, SubmatchCount and SubmatchText answer as before (and faster),
    // while MatchText and Replace give empty text until the next Create. For a caller that reads
    // the groups only, so that a large page is not held once more as the subject. It takes
    // `pause` between pieces of a few hundred matches; when that says stop, the groups of the
    // matches not reached read as empty: false then.
    bool KeepOnlyGroupTexts(const RegexPause& pause = {});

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
    // Converts the subject a piece at a time, `betweenPieces` between them; false, and the
    // subject only in part, once that says stop.
    bool AssignSubject(std::string_view gbk, const RegexPause& betweenPieces);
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
