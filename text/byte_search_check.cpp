/*
 * Decides whether a regular expression may be run directly over GBK bytes with the outcome it has
 * over characters. Reader parses the pattern once, left to right, into a flat list of tokens, and
 * gives up at the first construct it cannot judge. FollowsTheRules then walks that list and looks
 * at what comes first and at what follows each any-ish atom. Both stages only ever narrow what is
 * accepted, so a new construct needs support in the reader and a rule that still holds for it.
 */
#include "text/byte_search_check.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace varnel {
namespace {

constexpr unsigned kTrailFloor = 0x40;  // no GBK lead or trail byte is lower
// Marks an open-ended repeat; no count read from a pattern reaches it, as Number stops at
// kLargestCount.
constexpr std::uint32_t kUnbounded = std::numeric_limits<std::uint32_t>::max();
// PCRE2's largest repeat count.
constexpr std::uint32_t kLargestCount = 65'535;

enum class AtomKind {
    kAsciiOnly,  // matches ASCII characters only
    kAnyish,     // matches every non-ASCII character and every byte from 0x40 up
};

// One matching unit with its repeat count, exactly once by default. belowTrails is set for
// ASCII-only atoms alone and stays false for any-ish ones.
struct Atom {
    AtomKind kind = AtomKind::kAsciiOnly;
    bool belowTrails = false;  // matches bytes below 0x40 only
    std::uint32_t min = 1;
    std::uint32_t max = 1;
    bool lazy = false;
};

enum class TokenKind { kAtom, kOpen, kClose, kCircumflex, kDollar };

struct Token {
    TokenKind kind;
    // Meaningful for kAtom only; the other kinds carry a default atom, so test the kind first.
    Atom atom;
};

// The ASCII characters a class or an escape matches, and the sets it holds by their negated
// escapes (\S, \D, \W), which match every non-ASCII character.
struct Members {
    // std::bitset::set throws for an index of 0x80 or more, so a byte must be known to be ASCII
    // before it is added.
    std::bitset<0x80> ascii;
    bool negatedSet = false;  // \S or \D
    bool nonWordSet = false;  // \W
    // The shift drops the bits for 0 to 0x3F and leaves those from 0x40 up. An empty set also
    // gives true, which is how "[^]" comes out any-ish.
    bool AllBelowTrails() const { return (ascii >> kTrailFloor).none(); }
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
std::optional<unsigned> HexValue(char c) {
    if (IsDigit(c)) {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

Members SpaceMembers() {
    Members m;
    for (char c : std::string_view(" \t\n\r\f\v")) {
        m.ascii.set(static_cast<unsigned char>(c));
    }
    return m;
}
// Digits are 0x30 to 0x39, all below 0x40, so \d can mark a boundary, as \s can; \w cannot,
// because of its letters and underscore.
Members DigitMembers() {
    Members m;
    for (unsigned c = '0'; c <= '9'; ++c) {
        m.ascii.set(c);
    }
    return m;
}
Members WordMembers() {
    Members m = DigitMembers();
    for (unsigned c = 'a'; c <= 'z'; ++c) {
        m.ascii.set(c);
        m.ascii.set(c - 'a' + 'A');
    }
    m.ascii.set('_');
    return m;
}

// A recursive-descent reader of the patterns the check knows; nothing for any other.
class Reader {
  public:
    // Keeps a view only: the pattern's bytes must outlive the reader.
    explicit Reader(std::string_view pattern) : text_(pattern) {}

    // Good for one call, since the tokens are moved out and pos_ stays at the end. On failure the
    // tokens read so far are dropped.
    std::optional<std::vector<Token>> Tokens() {
        if (!Sequence(0) || pos_ != text_.size()) {
            return std::nullopt;
        }
        return std::move(tokens_);
    }

  private:
    // Items up to the ")" that closes the group at `depth`, or the end at depth 0.
    bool Sequence(int depth) {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ')') {
                // The ")" is left for Group to step over; at depth 0 it closes nothing and the
                // pattern is refused.
                return depth > 0;
            }
            if (!Item()) {
                return false;
            }
        }
        // Running out of text inside a group means that its ")" is missing.
        return depth == 0;
    }

    // Reads one anchor, group or atom with its quantifier and appends its tokens. pos_ must be
    // before the end of the text.
    bool Item() {
        const char c = text_[pos_];
        if (c == '(') {
            return Group();
        }
        if (c == '^' || c == '$') {
            ++pos_;
            tokens_.push_back({c == '^' ? TokenKind::kCircumflex : TokenKind::kDollar, {}});
            return !AtQuantifier();
        }
        std::optional<Atom> atom = ReadAtom();
        if (!atom || !Quantifier(*atom)) {
            return false;
        }
        tokens_.push_back({TokenKind::kAtom, *atom});
        return true;
    }

    // Capturing and "(?:" groups give the same tokens, because the rules only look through the
    // parentheses.
    bool Group() {
        ++pos_;
        if (Peek(0) == '?') {
            if (Peek(1) != ':') {
                return false;  // named groups, lookaround, options, callouts, ...
            }
            pos_ += 2;
        } else if (Peek(0) == '*') {
            return false;  // verbs
        }
        tokens_.push_back({TokenKind::kOpen, {}});
        // Sequence only asks whether it is inside a group, so 1 serves for every nesting level.
        if (!Sequence(1) || Peek(0) != ')') {
            return false;
        }
        ++pos_;
        tokens_.push_back({TokenKind::kClose, {}});
        // A repeated group could continue at its own start, which a walk along the flat token list
        // would not see.
        return !AtQuantifier();
    }

    std::optional<Atom> ReadAtom() {
        const char c = text_[pos_];
        if (static_cast<unsigned char>(c) >= 0x80) {
            return std::nullopt;
        }
        switch (c) {
            case '.':
                ++pos_;
                return Atom{.kind = AtomKind::kAnyish};
            case '[':
                return Class();
            case '\\':
                return EscapeAtom();
            // A quantifier here has no atom before it. Alternation and bare closing brackets or
            // braces are refused too, even where a regex engine would read one as a literal.
            case '*':
            case '+':
            case '?':
            case '{':
            case '}':
            case ']':
            case '|':
            case ')':
                return std::nullopt;
            default:
                ++pos_;
                return Literal(static_cast<unsigned char>(c));
        }
    }

    static Atom Literal(unsigned byte) {
        // "<" is 0x3C and lies below the trail bytes; "a" is 0x61 and may also be the second half
        // of a character.
        return Atom{.kind = AtomKind::kAsciiOnly, .belowTrails = byte < kTrailFloor};
    }

    static std::optional<Atom> FromMembers(const Members& m) {
        // Tested before \W, since \S or \D already covers all that \W would add: "[\W\S]" is
        // any-ish. \W alone misses letter bytes, which may be trail bytes, so it fits neither
        // kind.
        if (m.negatedSet) {
            return Atom{.kind = AtomKind::kAnyish};
        }
        if (m.nonWordSet) {
            return std::nullopt;
        }
        return Atom{.kind = AtomKind::kAsciiOnly, .belowTrails = m.AllBelowTrails()};
    }

    std::optional<Atom> EscapeAtom() {
        std::optional<Members> m = Escape(false);
        return m ? FromMembers(*m) : std::nullopt;
    }

    // The escape at pos_: one character or a set; nothing for one the check does not know.
    // `inClass` allows \W, which a class may hold beside \S or \D.
    std::optional<Members> Escape(bool inClass) {
        if (pos_ + 1 >= text_.size()) {
            return std::nullopt;
        }
        const char c = text_[pos_ + 1];
        // Steps over the backslash and its letter first, so HexEscape finds pos_ at its first
        // digit.
        pos_ += 2;
        Members m;
        switch (c) {
            case 's':
                return SpaceMembers();
            case 'd':
                return DigitMembers();
            case 'w':
                return WordMembers();
            case 'S':
            case 'D':
                // The ASCII part of \S or \D is not recorded, because FromMembers needs only the
                // flag.
                m.negatedSet = true;
                return m;
            case 'W':
                if (!inClass) {
                    return std::nullopt;
                }
                m.nonWordSet = true;
                return m;
            case 'n':
                m.ascii.set('\n');
                return m;
            case 't':
                m.ascii.set('\t');
                return m;
            case 'r':
                m.ascii.set('\r');
                return m;
            case 'f':
                m.ascii.set('\f');
                return m;
            case 'x':
                return HexEscape();
            default:
                break;
        }
        // Other letters and digits are refused, as in \b or \1, because they have meanings of
        // their own; escaped punctuation such as "\." stands for itself.
        if (static_cast<unsigned char>(c) >= 0x80 || IsAlnum(c)) {
            return std::nullopt;
        }
        m.ascii.set(static_cast<unsigned char>(c));
        return m;
    }

    // "\x" and exactly two hex digits below 0x80, as read with ECMAScript's escapes.
    std::optional<Members> HexEscape() {
        std::optional<unsigned> high = HexValue(Peek(0));
        std::optional<unsigned> low = HexValue(Peek(1));
        // A first digit of 8 or more would name a byte outside ASCII. Past the end Peek gives a
        // zero character, which is no hex digit.
        if (!high || !low || *high >= 8) {
            return std::nullopt;
        }
        pos_ += 2;
        Members m;
        // "\x3C" gives 3 * 16 + 12 = 60, the character "<".
        m.ascii.set(*high * 16 + *low);
        return m;
    }

    // One character of a class that can end a range; nothing for a set or an unknown escape.
    std::optional<unsigned> ClassCharacter() {
        const char c = Peek(0);
        if (c == '\\') {
            std::optional<Members> m = Escape(true);
            // A count other than 1 means a set such as \d, which cannot be one end of a range.
            if (!m || m->negatedSet || m->nonWordSet || m->ascii.count() != 1) {
                return std::nullopt;
            }
            for (unsigned byte = 0; byte < 0x80; ++byte) {
                if (m->ascii.test(byte)) {
                    return byte;
                }
            }
            return std::nullopt;
        }
        // "[" is refused because inside a class it may open a POSIX name such as "[:digit:]". The
        // position is compared as well, since Peek returns the same zero for the end and for a
        // real zero byte.
        if (c == '[' || static_cast<unsigned char>(c) >= 0x80 || pos_ >= text_.size()) {
            return std::nullopt;
        }
        ++pos_;
        return static_cast<unsigned char>(c);
    }

    // Expects pos_ at a backslash. Unknown escapes count as single characters here and are refused
    // later by Escape.
    bool IsSingleCharacterEscape() const {
        const char c = Peek(1);
        return !(c == 's' || c == 'd' || c == 'w' || c == 'S' || c == 'D' || c == 'W');
    }

    std::optional<Atom> Class() {
        ++pos_;
        const bool negated = Peek(0) == '^';
        if (negated) {
            ++pos_;
        }
        Members m;
        bool first = true;
        while (pos_ < text_.size() && !(text_[pos_] == ']' && !first)) {
            if (text_[pos_] == ']') {
                // "[]" matches nothing, "[^]" anything, in ECMAScript's reading.
                break;
            }
            first = false;
            if (text_[pos_] == '\\' && !IsSingleCharacterEscape()) {
                std::optional<Members> set = Escape(true);
                // A set cannot start a range, so "[\d-z]" is refused; in "[\d-]" the hyphen is
                // last and is read as a literal on the next round.
                if (!set || (Peek(0) == '-' && Peek(1) != ']')) {
                    return std::nullopt;
                }
                m.ascii |= set->ascii;
                m.negatedSet |= set->negatedSet;
                m.nonWordSet |= set->nonWordSet;
                continue;
            }
            std::optional<unsigned> low = ClassCharacter();
            if (!low) {
                return std::nullopt;
            }
            unsigned high = *low;
            // A hyphen just before "]" is a literal, so "[a-]" holds two characters. The length
            // test keeps a hyphen at the very end of the pattern from counting as a range.
            if (Peek(0) == '-' && Peek(1) != ']' && pos_ + 1 < text_.size()) {
                ++pos_;
                if (Peek(0) == '\\' && !IsSingleCharacterEscape()) {
                    return std::nullopt;
                }
                std::optional<unsigned> end = ClassCharacter();
                if (!end || *end < *low) {
                    return std::nullopt;
                }
                high = *end;
            }
            // Both ends came from ClassCharacter and are below 0x80, so no index is out of range.
            // "[a-c]" sets 0x61 to 0x63.
            for (unsigned byte = *low; byte <= high; ++byte) {
                m.ascii.set(byte);
            }
        }
        // Also catches a class that is never closed, where Peek returns zero.
        if (Peek(0) != ']') {
            return std::nullopt;
        }
        ++pos_;
        if (!negated) {
            return m.ascii.none() && !m.negatedSet && !m.nonWordSet ? std::nullopt : FromMembers(m);
        }
        // Case folding adds no member below 0x40: no letter is that low.
        if (m.negatedSet || m.nonWordSet || !m.AllBelowTrails()) {
            return std::nullopt;
        }
        // "[^<>]" excludes only 0x3C and 0x3E and so still takes every possible trail byte; "[^a]"
        // would stop at a trail byte of 0x61 and was refused above.
        return Atom{.kind = AtomKind::kAnyish};
    }

    // Without a quantifier the atom keeps its count of one and the result is true; false means a
    // form that is not accepted.
    bool Quantifier(Atom& atom) {
        const char c = Peek(0);
        if (c == '*' || c == '+' || c == '?') {
            ++pos_;
            atom.min = c == '+' ? 1 : 0;
            atom.max = c == '?' ? 1 : kUnbounded;
        } else if (c == '{') {
            if (!Counts(atom)) {
                return false;
            }
        } else {
            return true;
        }
        if (Peek(0) == '?') {
            ++pos_;
            atom.lazy = true;
        }
        return !AtQuantifier();  // possessive, or a quantifier of a quantifier
    }

    // "{n}", "{n,}" or "{n,m}" at pos_.
    bool Counts(Atom& atom) {
        ++pos_;
        std::optional<std::uint32_t> min = Number();
        if (!min) {
            return false;
        }
        // "{3}" leaves both bounds at 3, "{3,}" opens the upper one and "{3,5}" reads it. "{,5}"
        // fails for want of a first number, and "{5,3}" for its order.
        std::optional<std::uint32_t> max = min;
        if (Peek(0) == ',') {
            ++pos_;
            max = Peek(0) == '}' ? std::optional(kUnbounded) : Number();
        }
        if (!max || *max < *min || Peek(0) != '}') {
            return false;
        }
        ++pos_;
        atom.min = *min;
        atom.max = *max;
        return true;
    }

    std::optional<std::uint32_t> Number() {
        std::uint32_t value = 0;
        std::size_t digits = 0;
        for (; IsDigit(Peek(0)); ++pos_, ++digits) {
            value = value * 10 + static_cast<std::uint32_t>(Peek(0) - '0');
            // Checked after each digit, so the value is at most 65535 before the next
            // multiplication and cannot overflow.
            if (value > kLargestCount) {
                return std::nullopt;
            }
        }
        return digits > 0 ? std::optional(value) : std::nullopt;
    }

    bool AtQuantifier() const {
        const char c = Peek(0);
        return c == '*' || c == '+' || c == '?' || c == '{';
    }

    // Gives a zero character past the end, which equals no syntax character, so callers can look
    // ahead without a length check.
    char Peek(std::size_t ahead) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }

    std::string_view text_;
    // The next unread byte; it only moves forward, as the reader never backtracks.
    std::size_t pos_ = 0;
    std::vector<Token> tokens_;
};

// ---- the rules on the tokens

bool IsBoundaryAtom(const Token& token) {
    // The minimum matters: "\s+" must take a byte below 0x40, while "\s*" may match nothing and
    // pin no position.
    return token.kind == TokenKind::kAtom && token.atom.kind == AtomKind::kAsciiOnly &&
           token.atom.belowTrails && token.atom.min >= 1;
}

// "{0,}" and "{1,}" count as "*" and "+". ".{2,}" is no gap, because two bytes may be a single
// character.
bool IsGap(const Token& token) {
    return token.kind == TokenKind::kAtom && token.atom.kind == AtomKind::kAnyish &&
           token.atom.min <= 1 && token.atom.max == kUnbounded;
}

// The first token from `pos` on that is no group parenthesis; nullptr at the end.
const Token* NextThroughGroups(const std::vector<Token>& tokens, std::size_t pos) {
    // Parentheses consume nothing, so the token behind them is what a match meets next.
    for (; pos < tokens.size(); ++pos) {
        if (tokens[pos].kind != TokenKind::kOpen && tokens[pos].kind != TokenKind::kClose) {
            return &tokens[pos];
        }
    }
    return nullptr;
}

// Whether the gap at `pos` ends where the same gap over characters does. `afterLoneAtom`: the
// gap follows a lone any-ish atom, which took one byte of what is one character there.
bool GapEndsAlike(const std::vector<Token>& tokens, std::size_t pos, bool afterLoneAtom) {
    const Token* next = NextThroughGroups(tokens, pos + 1);
    if (next == nullptr) {
        const Atom& gap = tokens[pos].atom;
        // With nothing after it, a lazy gap stops as early as it may. ".*?" takes nothing in both
        // forms, but ".+?" takes one byte, which can be half a character; a lone atom before the
        // gap causes the same split.
        return !gap.lazy || (gap.min == 0 && !afterLoneAtom);
    }
    return next->kind == TokenKind::kDollar || IsBoundaryAtom(*next);
}

bool FollowsTheRules(const std::vector<Token>& tokens) {
    const Token* first = NextThroughGroups(tokens, 0);
    // A pattern without atoms or anchors has no first token. One that opens with "^" is refused
    // too, since an anchor is no boundary atom.
    if (first == nullptr || !IsBoundaryAtom(*first)) {
        return false;
    }
    for (std::size_t pos = 0; pos < tokens.size(); ++pos) {
        const Token& token = tokens[pos];
        // ASCII-only atoms, anchors and parentheses need no test of their own: starting at a
        // character boundary, they end at one.
        if (token.kind != TokenKind::kAtom || token.atom.kind != AtomKind::kAnyish) {
            continue;
        }
        if (IsGap(token)) {
            if (!GapEndsAlike(tokens, pos, false)) {
                return false;
            }
            continue;
        }
        const bool lone = token.atom.min == 1 && token.atom.max == 1;
        // The gap must be the very next token: in "(.)(.*)" a group edge could fall inside a pair.
        // It must also accept nothing, since "." and ".+" together want two characters but would
        // be content with the two bytes of one.
        if (!lone || pos + 1 >= tokens.size() || !IsGap(tokens[pos + 1]) ||
            tokens[pos + 1].atom.min != 0 || !GapEndsAlike(tokens, pos + 1, true)) {
            return false;
        }
        ++pos;  // the gap, checked
    }
    return true;
}

}  // namespace

// "<(.*?)>" is accepted: "<" is 0x3C, and the gap is followed, through the parenthesis, by ">" at
// 0x3E. "<(.*?)a" is refused, because 0x61 after the gap could be a trail byte.
bool SearchesAlikeInGbkBytes(std::string_view pattern) {
    std::optional<std::vector<Token>> tokens = Reader(pattern).Tokens();
    return tokens && FollowsTheRules(*tokens);
}

}  // namespace varnel
