#include "text/regex_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "text/charset.h"

namespace varnel {
namespace {

using Clock = std::chrono::steady_clock;

// Memory bounds on one attempt, far above what the step limits let it use: the interpreter's
// nesting depth and the JIT code's stack.
constexpr std::uint32_t kDepthLimit = 100'000;
constexpr std::size_t kJitStackStart = 64 * 1024;
constexpr std::size_t kJitStackMax = 4 * 1024 * 1024;
// How many start positions one search may try: each attempt stays under the step limit, so the
// search ends in a few milliseconds however the subject is built (a millisecond or so with the
// result pattern, whose attempts past its opening text start 19 bytes apart at the closest).
constexpr std::size_t kStartsPerSearch = 1024;
constexpr std::size_t kNoAttempt = static_cast<std::size_t>(-1);
// How many start positions the searches since the clock was last read may have tried before it
// is read again: between two reads the engine does at most about one search's work, while a
// page of many matches close together does not read the clock for each of them.
constexpr std::size_t kStartsPerClockRead = kStartsPerSearch;
// How many bytes of the subject are converted to UTF-8 between two looks at the clock: about a
// millisecond.
constexpr std::size_t kConversionPiece = 1 << 20;

// ECMAScript's rules on top of PCRE2's own (see the header).
constexpr std::uint32_t kCompileOptions = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                                          PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY |
                                          PCRE2_ALT_CIRCUMFLEX;

template <auto Free>
struct Freer {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};

using CompileContext = std::unique_ptr<pcre2_compile_context, Freer<pcre2_compile_context_free>>;
using Code = std::unique_ptr<pcre2_code, Freer<pcre2_code_free>>;
using MatchContext = std::unique_ptr<pcre2_match_context, Freer<pcre2_match_context_free>>;
using MatchData = std::unique_ptr<pcre2_match_data, Freer<pcre2_match_data_free>>;
using JitStack = std::unique_ptr<pcre2_jit_stack, Freer<pcre2_jit_stack_free>>;

PCRE2_SPTR Units(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.data());
}

std::string SubstituteQuotes(std::string_view pattern) {
    static const std::string kQuoteToken = Gbk("#引号");
    std::string out;
    // "#" is never a GBK trail byte, so a token found always starts on a character.
    std::size_t copied = 0;
    for (std::size_t pos = pattern.find(kQuoteToken); pos != std::string_view::npos;
         pos = pattern.find(kQuoteToken, copied)) {
        out.append(pattern.substr(copied, pos - copied)).push_back('"');
        copied = pos + kQuoteToken.size();
    }
    out.append(pattern.substr(copied));
    return out;
}

// ---- where the attempt-start callout goes

// Characters that stand for themselves wherever they are in a pattern, in every mode the
// matcher compiles with. Bytes of 0x80 or more belong to UTF-8 characters, which are literal too.
bool IsPlainLiteral(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
        (c >= 'A' && c <= 'Z')) {
        return true;
    }
    return std::string_view(" \n\t\r!\"%&',-/:;<=>@_`~").find(c) != std::string_view::npos;
}

bool IsQuantifier(char c) {
    return c == '?' || c == '*' || c == '+' || c == '{';
}

// Where the character class that opens at `open` ends (past its "]"); npos when it does not, or
// when it holds a POSIX class, whose "]" the scan does not follow. An empty class is allowed.
std::size_t ClassEnd(std::string_view pattern, std::size_t open) {
    std::size_t pos = open + 1;
    if (pos < pattern.size() && pattern[pos] == '^') {
        ++pos;
    }
    for (; pos < pattern.size(); ++pos) {
        if (pattern[pos] == ']') {
            return pos + 1;
        }
        if (pattern[pos] == '\\') {
            ++pos;
        } else if (pattern[pos] == '[' && pos + 1 < pattern.size() &&
                   std::string_view(":.=").find(pattern[pos + 1]) != std::string_view::npos) {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// Whether a group opening at `open` is one the scan cannot step over by counting parentheses:
// a comment, a verb or a callout with its own text, or options that turn on the extended syntax.
bool IsOpaqueGroup(std::string_view group) {
    if (group.starts_with("(*") || group.starts_with("(?#") || group.starts_with("(?C")) {
        return true;
    }
    if (!group.starts_with("(?")) {
        return false;
    }
    const std::size_t optionsEnd =
        group.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ^-", 2);
    return group.substr(2, optionsEnd - 2).find('x') != std::string_view::npos;
}

// Whether `pattern` is one sequence at its top level, so that "(?:pattern)" is the same
// pattern: no "|" outside groups and classes. Anything the scan cannot follow counts as no.
bool IsOneSequence(std::string_view pattern) {
    int depth = 0;
    for (std::size_t pos = 0; pos < pattern.size();) {
        const std::string_view rest = pattern.substr(pos);
        switch (rest[0]) {
            case '\\':
                // A quote or a control character escape takes text the scan does not follow.
                if (rest.size() < 2 || rest[1] == 'Q' || rest[1] == 'E' || rest[1] == 'c') {
                    return false;
                }
                pos += 2;
                continue;
            case '[':
                pos = ClassEnd(pattern, pos);
                if (pos == std::string_view::npos) {
                    return false;
                }
                continue;
            case '(':
                if (IsOpaqueGroup(rest)) {
                    return false;
                }
                ++depth;
                break;
            case ')':
                if (--depth < 0) {
                    return false;
                }
                break;
            case '|':
                if (depth == 0) {
                    return false;
                }
                break;
            default:
                break;
        }
        ++pos;
    }
    return depth == 0;
}

// How many leading bytes of `pattern` are literal text that can go before the attempt-start
// callout: plain characters, none of them taken by a quantifier, followed by one sequence.
// An attempt that fails inside them takes a step a character, so it never passes the limit,
// and the engine finds such text without a call per attempt. 0 when there is none.
std::size_t LiteralLead(std::string_view pattern) {
    std::size_t lead = 0;
    while (lead < pattern.size() && IsPlainLiteral(pattern[lead])) {
        ++lead;
    }
    if (lead > 0 && lead < pattern.size() && IsQuantifier(pattern[lead])) {
        // The quantifier takes the last character (all of its UTF-8 bytes) with it.
        do {
            --lead;
        } while (lead > 0 && (static_cast<unsigned char>(pattern[lead]) & 0xC0) == 0x80);
    }
    return lead > 0 && IsOneSequence(pattern.substr(lead)) ? lead : 0;
}

// The pattern behind a callout that marks the start of every attempt that gets past the
// pattern's literal lead. The group keeps a top-level alternation whole; a pattern that ends
// inside a quote or a comment of PCRE2's own syntax leaves the group open and does not compile
// this way.
std::string MarkedAttempts(std::string_view pattern) {
    const std::size_t lead = LiteralLead(pattern);
    std::string marked(pattern.substr(0, lead));
    marked.append("(?C)(?:").append(pattern.substr(lead)).push_back(')');
    return marked;
}

Code Compile(std::string_view pattern, const RegexOptions& options, std::uint32_t extraOptions) {
    CompileContext context(pcre2_compile_context_create(nullptr));
    if (!context) {
        return nullptr;
    }
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    std::uint32_t compileOptions = kCompileOptions | extraOptions;
    if (!options.caseSensitive) {
        compileOptions |= PCRE2_CASELESS;
    }
    if (options.multiline) {
        compileOptions |= PCRE2_MULTILINE;
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    return Code(pcre2_compile(Units(pattern), pattern.size(), compileOptions, &errorCode,
                              &errorOffset, context.get()));
}

// Where the next search starts after an empty match at `pos`: one whole character further.
std::size_t NextCharacter(std::string_view subject, std::size_t pos) {
    ++pos;
    while (pos < subject.size() && (static_cast<unsigned char>(subject[pos]) & 0xC0) == 0x80) {
        ++pos;
    }
    return pos;
}

std::size_t CaptureCount(const pcre2_code* code) {
    std::uint32_t count = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

int NoteAttemptStart(pcre2_callout_block* block, void* attemptStart) {
    *static_cast<std::size_t*>(attemptStart) = block->start_match;
    return 0;
}

// The time, the pauses and the retry budget of one Create. Its time counts the searches only:
// from the first search on, less the caller's pauses; the conversion of the subject before them
// takes pauses but no time.
class Pacer {
  public:
    Pacer(const RegexLimits& limits, const RegexPause& pause)
        : limits_(limits), pause_(pause), lastPause_(Now()) {}

    // Between two pieces of the subject's conversion: false when the caller's pause says stop.
    bool PauseIfDue() { return PauseIfDue(Now()); }

    // Matching begins over a subject of `subjectBytes`: its time from now on.
    void StartMatching(std::size_t subjectBytes) {
        retrySteps_ = static_cast<std::uint64_t>(limits_.retryStepsPerByte) * subjectBytes;
        lastRead_ = Now();
    }
    // The searches since the last call tried `starts` start positions.
    void Tried(std::size_t starts) { untilRead_ = starts < untilRead_ ? untilRead_ - starts : 0; }
    // The last search was costly (an attempt passed its limit): the clock is read next time.
    void Costly() { untilRead_ = 0; }

    // Before a search: false once matching is to end, for the time is up or the caller's pause
    // says stop. The first search of a Create is always made.
    bool GoOn() {
        if (first_) {
            first_ = false;
            return true;
        }
        if (untilRead_ > 0) {
            return true;
        }
        untilRead_ = kStartsPerClockRead;
        const Clock::time_point now = Now();
        matching_ += now - lastRead_;
        lastRead_ = now;
        return matching_ < limits_.totalTime && PauseIfDue(now);
    }

    // Takes `steps` off the retry budget: false, and nothing taken, when too few are left.
    bool SpendOnRetry(std::uint32_t steps) {
        if (retrySteps_ < steps) {
            return false;
        }
        retrySteps_ -= steps;
        return true;
    }

  private:
    Clock::time_point Now() const { return limits_.clock ? limits_.clock() : Clock::now(); }

    bool PauseIfDue(Clock::time_point now) {
        if (!pause_ || now - lastPause_ < kRegexPauseEvery) {
            return true;
        }
        if (!pause_()) {
            return false;
        }
        lastPause_ = lastRead_ = Now();
        return true;
    }

    const RegexLimits& limits_;
    const RegexPause& pause_;
    Clock::time_point lastPause_;
    Clock::time_point lastRead_;
    Clock::duration matching_{};
    std::size_t untilRead_ = kStartsPerClockRead;
    bool first_ = true;
    std::uint64_t retrySteps_ = 0;
};

// The attempt took more than its share: more steps, nesting or stack than the limits allow.
bool PassedTheLimit(int result) {
    return result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT ||
           result == PCRE2_ERROR_HEAPLIMIT || result == PCRE2_ERROR_JIT_STACKLIMIT;
}

}  // namespace

struct RegexMatcher::Engine {
    // What the compiled code was made from.
    std::string pattern;
    bool caseSensitive = false;
    bool multiline = false;

    // The pattern as written, for searches of a bounded stretch of start positions: no callout,
    // which alone makes the engine's code for the whole pattern slower.
    Code unwatched;
    // The pattern behind a callout that notes where each attempt starts, for searches after an
    // attempt passed the limit; the unwatched code where the callout does not compile.
    Code watched;
    bool marksAttempts = false;  // `watched` has the callout
    std::size_t groupCount = 0;
    MatchData data;
    MatchContext context;
    JitStack jitStack;
    std::size_t attemptStart = kNoAttempt;  // where the watched search's last attempt began

    bool CompiledFrom(std::string_view text, const RegexOptions& options) const {
        return pattern == text && caseSensitive == options.caseSensitive &&
               multiline == options.multiline;
    }

    // Nothing when the pattern is invalid or the engine has no memory for it.
    static std::unique_ptr<Engine> Make(std::string_view text, const RegexOptions& options);
    // The match data, limits and JIT stack for the compiled code; false without memory.
    bool PrepareSearch();

    // One search from `start` for a match that starts at `lastStart` at the latest, each attempt
    // given `steps`. The subject comes from GbkToUtf8 and is well-formed UTF-8, so no search
    // checks it: PCRE2 would otherwise read the whole rest of the subject on every call, and even
    // a single check of a large page costs as much as half the matching.
    int Search(const Code& code, std::string_view subject, std::size_t start, std::size_t lastStart,
               std::uint32_t steps);
    // Adds the offsets of the match that the last search found.
    void AppendMatch(int found, std::vector<std::size_t>& offsets) const;
    // Where the attempt that passed the limit in a search from `searchStart` began. Code without
    // the marker cannot tell, and the search from one character further meets that attempt
    // again until it has passed it: the same matches, at more cost.
    std::size_t GivenUpStart(std::size_t searchStart) const;

    class Run;
};

// The matching of one Create over its subject, as the header describes it.
class RegexMatcher::Engine::Run {
  public:
    Run(Engine& engine, std::string_view subject, const RegexLimits& limits, Pacer& pacer,
        std::vector<std::size_t>& offsets)
        : engine_(engine), subject_(subject), limits_(limits), pacer_(pacer), offsets_(offsets) {}

    // The matches from left to right, without overlap; the first only unless `global`.
    void FindAll(bool global) {
        for (std::size_t start = 0; start <= subject_.size();) {
            if (Next(start, subject_.size(), true) != Found::kMatch || !global) {
                return;
            }
            const std::size_t* last = &offsets_[offsets_.size() - 2 * (engine_.groupCount + 1)];
            start = last[1] > last[0] ? last[1] : NextCharacter(subject_, last[1]);
        }
    }

  private:
    enum class Found { kMatch, kNone, kStop };

    // The first match that starts from `start` to `lastStart`, added to the offsets. An attempt
    // past the step limit is retried where `retry` says so, and else gives up its start
    // position only; no match there or any failure of the engine ends the search. Searches run
    // unwatched until an attempt passes the limit; that search again and all after it run
    // watched, so that a page built to pass the limit costs no search twice.
    Found Next(std::size_t start, std::size_t lastStart, bool retry) {
        while (start <= lastStart) {
            if (!pacer_.GoOn()) {
                return Found::kStop;
            }
            const std::size_t stretchEnd = std::min(lastStart, start + kStartsPerSearch);
            const Code& code = watching_ && engine_.watched ? engine_.watched : engine_.unwatched;
            const int found =
                engine_.Search(code, subject_, start, stretchEnd, limits_.attemptSteps);
            if (found > 0) {
                engine_.AppendMatch(found, offsets_);
                pacer_.Tried(pcre2_get_ovector_pointer(engine_.data.get())[0] - start + 1);
                return Found::kMatch;
            }
            if (found == PCRE2_ERROR_NOMATCH) {
                pacer_.Tried(stretchEnd - start + 1);
                start = NextCharacter(subject_, stretchEnd);
                continue;
            }
            if (!PassedTheLimit(found)) {
                return Found::kNone;
            }
            pacer_.Costly();
            if (!watching_ && engine_.marksAttempts) {
                watching_ = true;
                continue;
            }
            const std::size_t attempt = engine_.GivenUpStart(start);
            if (retry) {
                const Found retried = Retry(attempt);
                if (retried != Found::kNone) {
                    return retried;
                }
            }
            start = NextCharacter(subject_, attempt);
        }
        return Found::kNone;
    }

    // The attempt at `attempt` again, with twice the steps each time, while the budget lasts.
    Found Retry(std::size_t attempt) {
        for (std::uint32_t steps = limits_.attemptSteps; steps < limits_.longestAttemptSteps;) {
            steps =
                steps > limits_.longestAttemptSteps / 2 ? limits_.longestAttemptSteps : 2 * steps;
            if (!pacer_.SpendOnRetry(steps)) {
                return Found::kNone;
            }
            if (!pacer_.GoOn()) {
                return Found::kStop;
            }
            pacer_.Costly();
            const int found = engine_.Search(engine_.unwatched, subject_, attempt, attempt, steps);
            if (found > 0) {
                return KeepRetried(found, attempt);
            }
            if (!PassedTheLimit(found)) {
                return Found::kNone;
            }
        }
        return Found::kNone;
    }

    // The match a retry found at `attempt`, unless a match of the plain limit starts inside it:
    // that match is then the next one, as it is without retries.
    Found KeepRetried(int found, std::size_t attempt) {
        const std::size_t mark = offsets_.size();
        engine_.AppendMatch(found, offsets_);
        const std::size_t end = offsets_[mark + 1];
        const std::size_t inside = NextCharacter(subject_, attempt);
        if (end <= inside) {
            return Found::kMatch;
        }
        const Found plain = Next(inside, end - 1, false);
        if (plain == Found::kNone) {
            return Found::kMatch;
        }
        const auto retried = offsets_.begin() + static_cast<std::ptrdiff_t>(mark);
        offsets_.erase(retried,
                       retried + static_cast<std::ptrdiff_t>(2 * (engine_.groupCount + 1)));
        return plain;
    }

    Engine& engine_;
    std::string_view subject_;
    const RegexLimits& limits_;
    Pacer& pacer_;
    std::vector<std::size_t>& offsets_;
    bool watching_ = false;
};

std::unique_ptr<RegexMatcher::Engine> RegexMatcher::Engine::Make(std::string_view text,
                                                                 const RegexOptions& options) {
    const std::string units = GbkToUtf8(text);
    // Whether the pattern is valid as written.
    Code plain = Compile(units, options, PCRE2_UTF | PCRE2_USE_OFFSET_LIMIT);
    if (!plain) {
        return nullptr;
    }
    auto engine = std::make_unique<Engine>();
    engine->pattern = text;
    engine->caseSensitive = options.caseSensitive;
    engine->multiline = options.multiline;
    Code marked = Compile(MarkedAttempts(units), options, PCRE2_UTF | PCRE2_USE_OFFSET_LIMIT);
    engine->marksAttempts = marked != nullptr;
    engine->unwatched = std::move(plain);
    engine->watched = std::move(marked);
    // Without JIT support the interpreter runs the same pattern.
    for (const Code* code : {&engine->unwatched, &engine->watched}) {
        if (*code) {
            pcre2_jit_compile(code->get(), PCRE2_JIT_COMPLETE);
        }
    }
    engine->groupCount = CaptureCount(engine->unwatched.get());
    if (!engine->PrepareSearch()) {
        return nullptr;
    }
    return engine;
}

bool RegexMatcher::Engine::PrepareSearch() {
    data.reset(pcre2_match_data_create_from_pattern(unwatched.get(), nullptr));
    context.reset(pcre2_match_context_create(nullptr));
    if (!data || !context) {
        return false;
    }
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    pcre2_set_callout(context.get(), NoteAttemptStart, &attemptStart);
    jitStack.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
    if (jitStack) {
        pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());
    }
    return true;
}

int RegexMatcher::Engine::Search(const Code& code, std::string_view subject, std::size_t start,
                                 std::size_t lastStart, std::uint32_t steps) {
    pcre2_set_match_limit(context.get(), steps);
    pcre2_set_offset_limit(context.get(), lastStart);
    attemptStart = kNoAttempt;
    return pcre2_match(code.get(), Units(subject), subject.size(), start, PCRE2_NO_UTF_CHECK,
                       data.get(), context.get());
}

void RegexMatcher::Engine::AppendMatch(int found, std::vector<std::size_t>& offsets) const {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const auto pairs = static_cast<std::size_t>(found);
    offsets.insert(offsets.end(), ovector, ovector + 2 * pairs);
    offsets.insert(offsets.end(), 2 * (groupCount + 1 - pairs), PCRE2_UNSET);
}

std::size_t RegexMatcher::Engine::GivenUpStart(std::size_t searchStart) const {
    return marksAttempts && attemptStart != kNoAttempt ? attemptStart : searchStart;
}

RegexMatcher::RegexMatcher() = default;
RegexMatcher::RegexMatcher(RegexLimits limits) : limits_(limits) {}
RegexMatcher::~RegexMatcher() = default;
RegexMatcher::RegexMatcher(RegexMatcher&&) noexcept = default;
RegexMatcher& RegexMatcher::operator=(RegexMatcher&&) noexcept = default;

bool RegexMatcher::Create(std::string_view pattern, std::string_view subject, RegexOptions options,
                          const RegexPause& pause) {
    // The table's room too is written over rather than grown afresh.
    std::vector<std::size_t> offsets;
    if (matches_) {
        offsets = std::move(matches_->offsets);
        offsets.clear();
    }
    matches_.reset();
    std::string_view patternText = UpToFirstZero(pattern);
    pattern_ = options.substituteQuotes ? SubstituteQuotes(patternText) : std::string(patternText);
    groups_.reset();

    if (!engine_ || !engine_->CompiledFrom(pattern_, options)) {
        engine_ = Engine::Make(pattern_, options);
    }
    if (!engine_) {
        return false;
    }
    MatchTable table{.groupCount = engine_->groupCount, .offsets = std::move(offsets)};
    Pacer pacer(limits_, pause);
    if (AssignSubject(UpToFirstZero(subject), [&pacer] { return pacer.PauseIfDue(); })) {
        pacer.StartMatching(subject_.size);
        Engine::Run(*engine_, SubjectText(), limits_, pacer, table.offsets).FindAll(options.global);
    }
    matches_ = std::move(table);
    return true;
}

bool RegexMatcher::AssignSubject(std::string_view gbk, const RegexPause& betweenPieces) {
    const std::size_t room = Utf8RoomForGbk(gbk.size());
    if (room > subject_.capacity) {
        // Room that the conversion does not reach is never touched and costs no memory.
        subject_.room = std::make_unique_for_overwrite<char[]>(room);
        subject_.capacity = room;
    }
    subject_.size = 0;
    for (std::size_t pos = 0; pos < gbk.size();) {
        const std::size_t end = std::min(gbk.size(), pos + kConversionPiece);
        subject_.size += GbkToUtf8Into(gbk, pos, end, subject_.room.get() + subject_.size);
        if (pos < gbk.size() && !betweenPieces()) {
            return false;
        }
    }
    return true;
}

std::string_view RegexMatcher::TextOf(std::size_t begin, std::size_t end) const {
    return SubjectText().substr(begin, end - begin);
}

std::size_t RegexMatcher::StoredMatchCount() const {
    if (groups_) {
        return groups_->matchCount;
    }
    return matches_ ? matches_->offsets.size() / (2 * (matches_->groupCount + 1)) : 0;
}

std::int32_t RegexMatcher::MatchCount() const {
    return static_cast<std::int32_t>(StoredMatchCount());
}

std::int32_t RegexMatcher::SubmatchCount() const {
    return StoredMatchCount() > 0 ? static_cast<std::int32_t>(matches_->groupCount) : 0;
}

std::optional<RegexMatcher::Span> RegexMatcher::GroupSpan(std::int32_t match,
                                                          std::int32_t group) const {
    if (groups_ || match < 1 || static_cast<std::size_t>(match) > StoredMatchCount() || group < 0 ||
        static_cast<std::size_t>(group) > matches_->groupCount) {
        return std::nullopt;
    }
    std::size_t pair = (static_cast<std::size_t>(match) - 1) * (matches_->groupCount + 1) +
                       static_cast<std::size_t>(group);
    Span span{matches_->offsets[2 * pair], matches_->offsets[2 * pair + 1]};
    if (span.begin == kUnset || span.end < span.begin) {
        return std::nullopt;
    }
    return span;
}

std::string RegexMatcher::SpanText(std::int32_t match, std::int32_t group) const {
    std::optional<Span> span = GroupSpan(match, group);
    if (!span) {
        return {};
    }
    return Utf8ToGbk(TextOf(span->begin, span->end));
}

std::string RegexMatcher::MatchText(std::int32_t match) const {
    return SpanText(match, 0);
}

std::string RegexMatcher::SubmatchText(std::int32_t match, std::int32_t group) const {
    if (!groups_) {
        return group >= 1 ? SpanText(match, group) : std::string();
    }
    if (match < 1 || static_cast<std::size_t>(match) > groups_->matchCount || group < 1 ||
        static_cast<std::size_t>(group) > matches_->groupCount) {
        return {};
    }
    const std::size_t index = (static_cast<std::size_t>(match) - 1) * matches_->groupCount +
                              static_cast<std::size_t>(group) - 1;
    if (index >= groups_->ends.size()) {
        return {};  // not reached when the keeping was told to stop
    }
    const std::size_t begin = index == 0 ? 0 : groups_->ends[index - 1];
    return groups_->text.substr(begin, groups_->ends[index] - begin);
}

bool RegexMatcher::KeepOnlyGroupTexts(const RegexPause& pause) {
    constexpr std::size_t kMatchesBetweenPauses = 256;
    if (!matches_ || groups_) {
        return true;
    }
    GroupTexts kept;
    kept.matchCount = StoredMatchCount();
    kept.ends.reserve(kept.matchCount * matches_->groupCount);
    // No character takes more bytes in GBK than in UTF-8, and room reserved but never written
    // costs no memory, while a text that grows is copied each time.
    std::size_t utf8Bytes = 0;
    for (std::size_t pair = 0; pair < matches_->offsets.size(); pair += 2) {
        const bool wholeMatch = (pair / 2) % (matches_->groupCount + 1) == 0;
        if (!wholeMatch && matches_->offsets[pair] != kUnset &&
            matches_->offsets[pair + 1] > matches_->offsets[pair]) {
            utf8Bytes += matches_->offsets[pair + 1] - matches_->offsets[pair];
        }
    }
    kept.text.reserve(utf8Bytes);
    bool whole = true;
    for (std::size_t match = 1; match <= kept.matchCount; ++match) {
        if (pause && match % kMatchesBetweenPauses == 0 && !pause()) {
            whole = false;
            break;
        }
        for (std::size_t group = 1; group <= matches_->groupCount; ++group) {
            kept.text +=
                SpanText(static_cast<std::int32_t>(match), static_cast<std::int32_t>(group));
            kept.ends.push_back(kept.text.size());
        }
    }
    groups_ = std::move(kept);
    // Released, not only emptied.
    subject_ = Subject{};
    std::vector<std::size_t>().swap(matches_->offsets);
    return whole;
}

std::string RegexMatcher::Replace(std::string_view replacement) const {
    if (!matches_ || groups_) {
        return {};
    }
    const std::string replacementText = GbkToUtf8(replacement);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t match = 1; match <= StoredMatchCount(); ++match) {
        Span whole = *GroupSpan(static_cast<std::int32_t>(match), 0);
        out.append(TextOf(copied, whole.begin));
        AppendReplacement(replacementText, match, out);
        copied = whole.end;
    }
    out.append(TextOf(copied, SubjectText().size()));
    return Utf8ToGbk(out);
}

void RegexMatcher::AppendReplacement(std::string_view replacement, std::size_t match,
                                     std::string& out) const {
    for (std::size_t pos = 0; pos < replacement.size();) {
        if (replacement[pos] == '$') {
            pos += AppendReference(replacement.substr(pos), match, out);
        } else {
            out.push_back(replacement[pos++]);
        }
    }
}

std::size_t RegexMatcher::AppendReference(std::string_view reference, std::size_t match,
                                          std::string& out) const {
    const auto matchNumber = static_cast<std::int32_t>(match);
    const Span whole = *GroupSpan(matchNumber, 0);
    const char kind = reference.size() > 1 ? reference[1] : '\0';
    switch (kind) {
        case '$':
            out.push_back('$');
            return 2;
        case '&':
            out.append(TextOf(whole.begin, whole.end));
            return 2;
        case '`':
            out.append(TextOf(0, whole.begin));
            return 2;
        case '\'':
            out.append(TextOf(whole.end, SubjectText().size()));
            return 2;
        default:
            break;
    }
    std::size_t digits = ReferencedGroupDigits(reference.substr(1));
    if (digits == 0) {
        out.push_back('$');
        return 1;
    }
    std::size_t group = 0;
    for (char digit : reference.substr(1, digits)) {
        group = group * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (std::optional<Span> span = GroupSpan(matchNumber, static_cast<std::int32_t>(group))) {
        out.append(TextOf(span->begin, span->end));
    }
    return 1 + digits;
}

std::size_t RegexMatcher::ReferencedGroupDigits(std::string_view digits) const {
    auto digitAt = [&digits](std::size_t pos) -> std::optional<std::size_t> {
        if (pos < digits.size() && digits[pos] >= '0' && digits[pos] <= '9') {
            return static_cast<std::size_t>(digits[pos] - '0');
        }
        return std::nullopt;
    };
    std::optional<std::size_t> tens = digitAt(0);
    std::optional<std::size_t> units = digitAt(1);
    auto isGroup = [this](std::size_t group) {
        return group >= 1 && group <= matches_->groupCount;
    };
    if (tens && units && isGroup(*tens * 10 + *units)) {
        return 2;
    }
    return tens && isGroup(*tens) ? 1 : 0;
}

}  // namespace varnel
