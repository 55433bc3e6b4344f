#pragma once

// Whether a pattern finds the same matches, with the same groups, when PCRE2 runs it over the
// GBK bytes of a subject (8-bit, not UTF) as when it runs over the subject's characters in UTF-8
// (RegexMatcher's way), with the matcher's options in both.
//
// Why a pattern can: in GBK a byte below 0x40 is always a character of its own (no lead byte,
// 0x81 to 0xFE, and no trail byte, 0x40 to 0x7E and 0x80 to 0xFE, is that low), and the decoder
// never takes one into a broken pair. A position just before such a byte, or at either end of
// the subject, is therefore a character boundary in both forms. Bytes from 0x40 up may be trail
// bytes, so a letter of the pattern could match half a Chinese character in bytes. The check
// admits only patterns whose every match starts, ends, and has every group edge at such a
// boundary, and that reach the boundaries in the same order in both forms:
// - ASCII only: literals and their escapes (\xhh below 0x80, \n \t \r \f, escaped punctuation),
//   \s \S \d \D \w, ".", classes of ASCII members, ranges and \s \S \d \D \w, capturing and
//   "(?:" groups (not quantified), greedy and lazy quantifiers, "^" and "$". Nothing else.
// - An atom is either ASCII-only (it matches ASCII characters only: at a boundary it takes one
//   byte in both forms) or "any-ish": it matches every non-ASCII character, and every byte from
//   0x40 up, so a stretch of them covers the same characters as the same stretch of bytes (".",
//   \S, \D, a class holding \S or \D, a negated class whose members are all below 0x40).
// - An any-ish atom is a gap (*, *?, + or +?), or stands alone directly before a gap of * or *?.
//   What follows a gap, through group parentheses, is an ASCII-only atom of at least one
//   character that only matches bytes below 0x40, or "$", or the end of the pattern, where the
//   gap may not stop short (+?, or a lone any-ish atom before *?): the first boundary a gap can
//   stop at then comes at the same place, and the positions inside a pair that the bytes offer
//   besides fail at once.
// - The pattern opens with an ASCII-only atom of at least one character that only matches bytes
//   below 0x40, so an attempt inside a pair fails at once and no match is empty.
// Case: with case ignored, the UTF-8 way folds ASCII letters with U+017F and U+212A too, which
// GBK does not have, and the bytes fold ASCII letters only; the outcome is the same.
// Anything the check does not know counts as no.

#include <string_view>

namespace varnel {

bool SearchesAlikeInGbkBytes(std::string_view pattern);

}  // namespace varnel
