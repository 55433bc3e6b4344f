/*
 * Exercises the conversions between GBK, UTF-8 and UTF-16 in both directions, with fixed byte
 * tables, exhaustive sweeps and long generated texts. The sweeps take ConvertEncoding as their
 * reference. It answers a rejected character with an empty result, while the dedicated conversions
 * write a replacement and go on, so the sweeps turn an empty reference into the replacement
 * expected or skip it. Byte literals and hex strings go in through the helpers of test_bytes.h,
 * and many comparisons are made on hex text so that a failure shows the bytes. The tests share no
 * mutable state and can run in any order.
 */
#include "text/charset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "tests/text/test_bytes.h"

namespace varnel::test {
namespace {
using namespace std::string_view_literals;

TEST(Charset, EveryOperationMapsEmptyToEmpty) {
    // Non-empty text gets a terminating zero unit from TextToWide, but empty text gives a buffer
    // with no bytes at all, not a lone terminator.
    EXPECT_TRUE(TextToWide("").empty());
    EXPECT_TRUE(TextToWide("", kCodePageGbk).empty());
    EXPECT_EQ(WideToText({}), "");
    EXPECT_EQ(WideToText({}, kCodePageUtf8), "");
    EXPECT_EQ(GbkToUtf8(""), "");
    EXPECT_EQ(Utf8ToGbk(""), "");
    EXPECT_TRUE(Utf8BytesToWide({}).empty());
    EXPECT_TRUE(Utf8BytesToGbk({}).empty());
    EXPECT_TRUE(ConvertEncoding({}, "CP936", "UTF-8").empty());
}

// Characters whose GBK and UTF-8 forms must match code page 936 exactly, both ways.
struct KnownCharacter {
    // Both fields hold bytes as hex separated by spaces, which FromHex turns into the raw string
    // before use.
    const char* gbk;
    const char* utf8;
};

class KnownCharacters : public ::testing::TestWithParam<KnownCharacter> {};

TEST_P(KnownCharacters, ConvertBothWays) {
    const std::string gbk = FromHex(GetParam().gbk);
    const std::string utf8 = FromHex(GetParam().utf8);
    EXPECT_EQ(ToHex(GbkToUtf8(gbk)), ToHex(utf8));
    // The way back must give the very same bytes, so an entry belongs here only if its GBK form is
    // the one the encoder picks.
    EXPECT_EQ(ToHex(Utf8ToGbk(utf8)), ToHex(gbk));
    EXPECT_EQ(ToHex(Utf8BytesToGbk(ToBytes(utf8))), ToHex(gbk));
}

// The entries mix a single byte above ASCII (80), pairs whose trail byte lies in the ASCII range
// (77, 40, 44), and a pair between two letters, which shows that decoding falls back into step
// after the pair: 41 d6 d0 42 becomes 41, e4 b8 ad, 42.
INSTANTIATE_TEST_SUITE_P(
    CodePage936, KnownCharacters,
    ::testing::Values(KnownCharacter{"d6 d0", "e4 b8 ad"},  // 中
                      KnownCharacter{"80", "e2 82 ac"},     // euro sign
                      KnownCharacter{"a1 a4", "c2 b7"},     // middle dot
                      KnownCharacter{"f3 77", "e9 ab 94"},  // 體
                      KnownCharacter{"dd 8b", "e8 bc af"},  // 輯
                      KnownCharacter{"81 40", "e4 b8 82"},  // 丂, trail byte in ASCII
                      KnownCharacter{"a8 a6", "c3 a9"},     // é
                      KnownCharacter{"a1 aa", "e2 80 94"},  // em dash
                      KnownCharacter{"a8 44", "e2 80 95"},  // horizontal bar
                      KnownCharacter{"a1 a1", "e3 80 80"},  // ideographic space
                      KnownCharacter{"41 d6 d0 42", "41 e4 b8 ad 42"}));

TEST(Charset, AsciiIsUnchanged) {
    // The sample includes control characters, the tilde and 0x7F, the last of the bytes that must
    // pass through one to one.
    const std::string ascii = "magnet:?xt=urn:btih:0123 <a href=\"x\">\t\r\n~\x7f";
    EXPECT_EQ(GbkToUtf8(ascii), ascii);
    EXPECT_EQ(Utf8ToGbk(ascii), ascii);
    EXPECT_EQ(ToText(Utf8BytesToGbk(ToBytes(ascii))), ascii);
}

TEST(Charset, EveryGbkCharacterMatchesTheIconvConverter) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string reference = ToText(ConvertEncoding(ToBytes(gbk), "CP936", "UTF-8"));
            // ConvertEncoding gives nothing for a pair it rejects, so unassigned pairs are skipped
            // here. What they decode to is checked by the single byte and pair sweep further down.
            if (reference.empty()) {
                continue;
            }
            ++checked;
            ASSERT_EQ(GbkToUtf8(gbk), reference) << ToHex(gbk);
            // Encoding the reference again must return the same pair, which would fail if two
            // pairs decoded to one character.
            ASSERT_EQ(Utf8ToGbk(reference), gbk) << ToHex(gbk);
        }
    }
    // Without this floor the test would pass having compared nothing if the converter rejected
    // every pair, for example because it did not know the name CP936.
    EXPECT_GT(checked, 21000);  // GBK assigns 21886 pairs
}

// The tables the build wrote, read through the conversions, against the iconv converter the
// program runs with: every single byte, every byte pair and every BMP character, including those
// it has no mapping for.
std::string IconvFromUtf16(char16_t unit, const char* to) {
    // The low byte goes first to match the UTF-16LE named below: U+4E2D is passed as 2d 4e.
    const ByteBuffer units = {static_cast<std::uint8_t>(unit & 0xFF),
                              static_cast<std::uint8_t>(unit >> 8)};
    return ToText(ConvertEncoding(units, "UTF-16LE", to));
}

// Gives the one UTF-16 unit the converter finds for these bytes, or nothing if it rejects them or
// finds something other than a single unit.
std::optional<char16_t> IconvGbkToUnit(const std::string& gbk) {
    const ByteBuffer units = ConvertEncoding(ToBytes(gbk), "CP936", "UTF-16LE");
    // A rejected input has size 0, and two characters or a surrogate pair would have size 4.
    // Neither is one mapped character.
    if (units.size() != 2) {
        return std::nullopt;
    }
    // Bytes 2d 4e give 0x2d | 0x4e00 = 0x4e2d. The shift is done in int, so the high byte is not
    // lost.
    const auto unit = static_cast<char16_t>(units[0] | units[1] << 8);
    // Half of a surrogate pair is no character by itself, so it counts as unmapped.
    return unit >= 0xD800 && unit <= 0xDFFF ? std::nullopt : std::optional(unit);
}

TEST(Charset, EverySingleByteAndPairDecodesAsTheIconvConverterDoes) {
    // This range takes in the lead bytes standing alone at the end of the text. The converter
    // rejects them as incomplete, so the expected result is U+FFFD.
    for (int single = 0x80; single <= 0xFF; ++single) {
        const std::string gbk{static_cast<char>(single)};
        const char16_t expected = IconvGbkToUnit(gbk).value_or(u'\xFFFD');
        ASSERT_EQ(GbkToUtf16(gbk), std::u16string{expected}) << ToHex(gbk);
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        // The range stops at 0xFE because 0xFF is not consumed as a trail byte: 81 ff gives two
        // replacements, not the one expected below for an unmapped pair.
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            const std::optional<char16_t> unit = IconvGbkToUnit(gbk);
            std::u16string expected;
            if (unit) {
                expected = std::u16string{*unit};
            } else if (trail < 0x80) {
                // The lead byte alone is replaced, the ASCII byte kept.
                expected = std::u16string{u'\xFFFD', static_cast<char16_t>(trail)};
            } else {
                // With a trail byte of 0x80 or more the two bytes are consumed together and give a
                // single replacement.
                expected = u"\xFFFD";
            }
            ASSERT_EQ(GbkToUtf16(gbk), expected) << ToHex(gbk);
            // Going through UTF-16 must agree with the direct conversion to UTF-8, for unmapped
            // pairs as well.
            ASSERT_EQ(Utf16ToUtf8(GbkToUtf16(gbk)), GbkToUtf8(gbk)) << ToHex(gbk);
        }
    }
}

TEST(Charset, EveryBmpCharacterEncodesAsTheIconvConverterDoes) {
    // The counter is wider than the unit it is cast to. A char16_t would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
        const auto unit = static_cast<char16_t>(code);
        // Surrogates are not characters, so there is no reference result for them. Lone ones are
        // covered by the WideToText test.
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            continue;
        }
        std::string expected = IconvFromUtf16(unit, "CP936");
        // A GBK character takes one or two bytes. An empty answer is a rejection, and a longer one
        // is not a GBK character, so in both cases the default character is expected.
        if (expected.empty() || expected.size() > 2) {
            expected = "?";
        }
        ASSERT_EQ(ToHex(Utf16ToGbk(std::u16string{unit})), ToHex(expected))
            << std::hex << static_cast<unsigned>(code);
        // The same character must give the same GBK bytes when it starts as UTF-8.
        ASSERT_EQ(ToHex(Utf8ToGbk(Utf16ToUtf8(std::u16string{unit}))), ToHex(expected))
            << std::hex << static_cast<unsigned>(code);
    }
}

TEST(Charset, TextToWideGivesUnitsWithTheTerminatingZero) {
    // The sv suffix keeps the written zero in the view, so three units are expected: 0061, 4e2d
    // and 0000. Without a code page argument TextToWide reads UTF-8.
    EXPECT_EQ(TextToWide("a\xe4\xb8\xad"), Wide(u"a\u4e2d\0"sv));
    EXPECT_EQ(TextToWide("a\xd6\xd0", kCodePageGbk), Wide(u"a\u4e2d\0"sv));
    // The ANSI code page is read as GBK here, whatever the locale of the machine running the test.
    EXPECT_EQ(TextToWide("a\xd6\xd0", kCodePageAnsi), Wide(u"a\u4e2d\0"sv));
    // A character beyond the BMP takes two units, d83d de00, before the terminator.
    EXPECT_EQ(TextToWide("\xf0\x9f\x98\x80"), Wide(u"\U0001F600\0"sv));
}

TEST(Charset, ZeroTerminatedOperationsStopAtTheFirstZero) {
    // The view is five bytes long, yet conversion ends at the embedded zero and then adds its own
    // terminator.
    EXPECT_EQ(TextToWide("ab\0cd"sv), Wide(u"ab\0"sv));
    EXPECT_EQ(GbkToUtf8("\xd6\xd0\0\xd6\xd0"sv), "\xe4\xb8\xad");
    EXPECT_EQ(Utf8ToGbk("\xe4\xb8\xad\0x"sv), "\xd6\xd0");
    EXPECT_EQ(WideToText(Wide(u"ab\0cd"sv)), "ab");
    EXPECT_EQ(WideToText(Wide(u"ab")), "ab");  // no zero unit at all: every unit
}

TEST(Charset, ByteBufferOperationsConvertEveryByte) {
    // Here the zero is converted like other bytes and no terminator is appended. The length is
    // given explicitly because a std::string built from a bare pointer would stop at the zero.
    EXPECT_EQ(Utf8BytesToWide(ToBytes(std::string("a\0b", 3))), Wide(std::u16string(u"a\0b", 3)));
    // Seven bytes in (3 + 1 + 3) give five out (2 + 1 + 2).
    EXPECT_EQ(Utf8BytesToGbk(ToBytes(std::string("\xe4\xb8\xad\0\xe4\xb8\xad", 7))),
              ToBytes(std::string("\xd6\xd0\0\xd6\xd0", 5)));
}

TEST(Charset, WideToTextWritesTheCodePageAsked) {
    const ByteBuffer wide = Wide(u"x\u4e2d\u9ad4\0"sv);
    // The default page is GBK, unlike TextToWide, whose default is UTF-8. Code that relies on both
    // defaults does not get its text back unchanged.
    EXPECT_EQ(WideToText(wide), "x\xd6\xd0\xf3\x77");
    EXPECT_EQ(WideToText(wide, kCodePageGbk), "x\xd6\xd0\xf3\x77");
    EXPECT_EQ(WideToText(wide, kCodePageUtf8), "x\xe4\xb8\xad\xe9\xab\x94");
    // The surrogate pair counts as one character, so it gives one question mark, not two.
    EXPECT_EQ(WideToText(Wide(u"\U0001F600")), "?");
    EXPECT_EQ(WideToText(Wide(u"\U0001F600"), kCodePageUtf8), "\xf0\x9f\x98\x80");
    // Lone surrogates and an odd trailing byte.
    EXPECT_EQ(WideToText(Wide(u"a\xd83d"
                              u"b\xde00"),
                         kCodePageUtf8),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");
    // In GBK each lone surrogate becomes a question mark. The literal is split because b is a hex
    // digit and would otherwise be read as part of the escape before it.
    EXPECT_EQ(WideToText(Wide(u"a\xd83d"
                              u"b\xde00")),
              "a?b?");
    // The first two bytes form the unit 0061, and the third is half a unit, which is dropped
    // without a replacement.
    EXPECT_EQ(WideToText(ByteBuffer{'a', 0, 'b'}), "a");
}

// An unsupported page gives an empty result even for plain ASCII. There is no fallback to the
// default page.
TEST(Charset, UnknownCodePagesGiveEmptyResults) {
    EXPECT_TRUE(TextToWide("abc", 1252).empty());
    EXPECT_EQ(WideToText(Wide(u"abc"), 1252), "");
}

TEST(Charset, CharactersGbkLacksBecomeTheDefaultCharacter) {
    // Korean, Thai, an emoji (one "?" for its surrogate pair), a Vietnamese letter.
    EXPECT_EQ(Utf8ToGbk("a\xea\xb0\x80"
                        "b\xe0\xb8\x81"
                        "c\xf0\x9f\x98\x80"
                        "d\xe1\xbb\x87"
                        "e"),
              "a?b?c?d?e");
    EXPECT_EQ(ToText(Utf8BytesToGbk(ToBytes("\xe4\xb8\xad\xea\xb0\x80\xe4\xb8\xad"))),
              "\xd6\xd0?\xd6\xd0");
    // The input is well-formed, so the question mark comes from GBK having no such character and
    // not from a decoding error.
    EXPECT_EQ(Utf8ToGbk("\xef\xbf\xbd"), "?");  // U+FFFD itself
}

// Invalid UTF-8: one U+FFFD for each maximal subpart of a well-formed sequence.
struct InvalidUtf8 {
    // Hex bytes for FromHex, also printed as they stand when a comparison fails.
    const char* utf8;
    // The units expected, without a terminator, since Utf8BytesToWide adds none.
    std::u16string units;
};

class InvalidUtf8Sequences : public ::testing::TestWithParam<InvalidUtf8> {};

TEST_P(InvalidUtf8Sequences, BecomeReplacementCharacters) {
    const std::string utf8 = FromHex(GetParam().utf8);
    EXPECT_EQ(Utf8BytesToWide(ToBytes(utf8)), Wide(GetParam().units)) << GetParam().utf8;
}

// A replacement covers the longest run that could still begin a valid sequence. So f0 9f 98 gives
// one, being a good start cut short, while e0 80 80 gives three: after e0 the next byte must be a0
// to bf, so e0 stands alone and each 80 is stray. The same reasoning splits ed a0 80 (a surrogate)
// and f4 90 80 80 (beyond U+10FFFF), and ed 9f bf and f4 8f bf bf are the valid neighbours just
// inside those limits.
INSTANTIATE_TEST_SUITE_P(
    MaximalSubparts, InvalidUtf8Sequences,
    ::testing::Values(
        InvalidUtf8{"80", u"\xfffd"},
        InvalidUtf8{"bf 41",
                    u"\xfffd"
                    u"A"},
        InvalidUtf8{"c0 af", u"\xfffd\xfffd"}, InvalidUtf8{"c1 bf", u"\xfffd\xfffd"},
        InvalidUtf8{"c2", u"\xfffd"},
        InvalidUtf8{"c2 41",
                    u"\xfffd"
                    u"A"},
        InvalidUtf8{"e0 80 80", u"\xfffd\xfffd\xfffd"}, InvalidUtf8{"e0 a0", u"\xfffd"},
        InvalidUtf8{"e4 b8 41",
                    u"\xfffd"
                    u"A"},
        InvalidUtf8{"ed a0 80", u"\xfffd\xfffd\xfffd"}, InvalidUtf8{"ed 9f bf", u"\xd7ff"},
        InvalidUtf8{"f0 8f bf bf", u"\xfffd\xfffd\xfffd\xfffd"}, InvalidUtf8{"f0 9f 98", u"\xfffd"},
        InvalidUtf8{"f0 9f 98 41",
                    u"\xfffd"
                    u"A"},
        InvalidUtf8{"f4 90 80 80", u"\xfffd\xfffd\xfffd\xfffd"},
        InvalidUtf8{"f4 8f bf bf", u"\U0010FFFF"}, InvalidUtf8{"f5 80", u"\xfffd\xfffd"},
        InvalidUtf8{"fe ff", u"\xfffd\xfffd"},
        InvalidUtf8{"f8 88 80 80 80", u"\xfffd\xfffd\xfffd\xfffd\xfffd"},
        // The example of the Unicode standard for the maximal subpart practice.
        InvalidUtf8{"61 f1 80 80 e1 80 c2 62 80 63 80 bf 64",
                    u"a\xfffd\xfffd\xfffd"
                    u"b\xfffd"
                    u"c\xfffd\xfffd"
                    u"d"}));

TEST(Charset, InvalidUtf8BecomesTheDefaultCharacterInGbk) {
    // The cut sequence e4 b8 is one broken character and so gives one question mark, and the
    // letter after it is kept.
    EXPECT_EQ(Utf8ToGbk("a\xe4\xb8"
                        "b\xff"
                        "c"),
              "a?b?c");
}

// Invalid GBK: one U+FFFD per broken character; a byte that cannot be a trail byte survives.
struct InvalidGbk {
    const char* gbk;
    const char* utf8;
};

class InvalidGbkSequences : public ::testing::TestWithParam<InvalidGbk> {};

TEST_P(InvalidGbkSequences, BecomeReplacementCharacters) {
    EXPECT_EQ(ToHex(GbkToUtf8(FromHex(GetParam().gbk))), ToHex(FromHex(GetParam().utf8)));
}

// A lead byte must not swallow the ASCII byte after it, or a quote or other delimiter would vanish
// from the text. This holds even for 7f and 40, which lie between the lowest and highest trail
// bytes. A high trail byte is consumed instead: aa a1 gives one replacement and decoding resumes
// at d6.
INSTANTIATE_TEST_SUITE_P(
    Replacements, InvalidGbkSequences,
    ::testing::Values(InvalidGbk{"81 22 41", "ef bf bd 22 41"},  // lead byte, then a quote
                      InvalidGbk{"41 81", "41 ef bf bd"},        // lead byte at the end
                      InvalidGbk{"ff 41", "ef bf bd 41"},        // never a GBK byte
                      InvalidGbk{"81 ff 41", "ef bf bd ef bf bd 41"},
                      InvalidGbk{"aa a1 d6 d0", "ef bf bd e4 b8 ad"},  // unassigned pair
                      InvalidGbk{"81 7f", "ef bf bd 7f"},
                      InvalidGbk{"a1 40 41", "ef bf bd 40 41"}));  // unassigned, ASCII trail

TEST(Charset, Utf8BytesToGbkWritesPrecomposedCharacters) {
    struct Case {
        const char* utf8;
        const char* gbk;
    };
    // Marks are joined to the character before them one at a time: 75 cc 88 becomes ü, and cc 81
    // then turns that into ǘ. Where no GBK character results, the base is kept and just the mark
    // turns into 3f, the question mark, as with 45 cc 81 giving 45 3f.
    const Case cases[] = {
        {"65 cc 81", "a8 a6"},                 // e + acute: é
        {"75 cc 88 cc 81", "a8 b6"},           // u + diaeresis + acute: ǘ
        {"c3 bc cc 8c", "a8 b7"},              // ü + caron: ǚ
        {"61 cc 8c 6f cc 84", "a8 a3 a8 ad"},  // ǎ ō
        {"d0 b5 cc 88", "a7 d7"},              // Cyrillic ё
        {"78 cc 81", "78 3f"},                 // no precomposed x with acute: separate
        {"45 cc 81", "45 3f"},                 // É: not in GBK
        {"cc 81 61", "3f 61"},                 // a mark with no base
        {"e4 b8 ad cc 81", "d6 d0 3f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHex(Utf8BytesToGbk(ToBytes(FromHex(c.utf8)))), ToHex(FromHex(c.gbk))) << c.utf8;
    }
}

TEST(Charset, OnlyUtf8BytesToGbkComposes) {
    // The other conversions take the combining acute as a character of its own, and GBK lacks it.
    // Composing there as well would change these results to a8 a6.
    EXPECT_EQ(Utf8ToGbk("e\xcc\x81"), "e?");
    EXPECT_EQ(WideToText(Wide(u"e\u0301")), "e?");
}

TEST(ConvertEncoding, ConvertsTextTheConverterKnows) {
    EXPECT_EQ(ToText(ConvertEncoding(ToBytes("magnet:\xd6\xd0\xce\xc4"), "GB2312", "UTF-8")),
              "magnet:\xe4\xb8\xad\xe6\x96\x87");
    // The result is exactly the two bytes of U+4E2D, low byte first, with neither a byte order
    // mark nor a terminator.
    EXPECT_EQ(ToText(ConvertEncoding(ToBytes("\xe4\xb8\xad"), "UTF-8", "UTF-16LE")),
              std::string("\x2d\x4e", 2));
}

TEST(ConvertEncoding, OneRejectedCharacterEmptiesTheWholeResult) {
    const ByteBuffer withTraditional = ToBytes("abc\xd6\xd0\xf3\x77xyz");  // 中體
    // In GB2312 both bytes of a pair have the high bit set, so f3 77 is invalid there, though
    // CP936 accepts it below. The valid text around it is lost too.
    EXPECT_TRUE(ConvertEncoding(withTraditional, "GB2312", "UTF-8").empty());
    EXPECT_EQ(ToText(ConvertEncoding(withTraditional, "CP936", "UTF-8")),
              "abc\xe4\xb8\xad\xe9\xab\x94xyz");
    EXPECT_TRUE(ConvertEncoding(ToBytes("a\xe4\xb8"), "UTF-8", "UTF-16LE").empty());  // cut short
    EXPECT_TRUE(ConvertEncoding(ToBytes("a\xff"
                                        "b"),
                                "UTF-8", "UTF-16LE")
                    .empty());
    EXPECT_TRUE(ConvertEncoding(ToBytes("\xea\xb0\x80"), "UTF-8", "CP936").empty());  // Korean
}

TEST(ConvertEncoding, UnknownNamesGiveEmptyResults) {
    EXPECT_TRUE(ConvertEncoding(ToBytes("abc"), "NO-SUCH-CHARSET", "UTF-8").empty());
    EXPECT_TRUE(ConvertEncoding(ToBytes("abc"), "UTF-8", "NO-SUCH-CHARSET").empty());
    // The suffix on the source name does not help when the target is unknown.
    EXPECT_TRUE(ConvertEncoding(ToBytes("abc"), "GB2312//IGNORE", "NO-SUCH-CHARSET").empty());
}

// A whole page is converted piece by piece into reserved room: the result is the same as for
// each of its pieces.
// Runs of ASCII are copied a word at a time; whatever surrounds a run, of whatever length, the
// text converts as its pieces do. The room GbkToUtf8Into is given is exactly what it asks for,
// so that a write past it shows under the address sanitizer.
TEST(Charset, AsciiRunsOfEveryLengthConvertAsTheirPiecesDo) {
    // None of these ends leaves a lead byte waiting for its trail byte. One that did could pair
    // with the text after it, and the result would no longer be the sum of the pieces.
    const std::string gbkEnds[] = {"", "\xd6\xd0", "\x81\x22", "\x81 ", "\xff"};
    // The cut sequence e4 b8 is safe to place first because no run, end or tail begins with a
    // continuation byte that could complete it.
    const std::string utf8Ends[] = {"", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xe4\xb8", "\xff"};
    // Enough text after the run that its end falls inside a word read whole.
    const std::string kGbkTail = "\xd6\xd0\xd6\xd0\xd6\xd0\xd6\xd0";
    const std::string kUtf8Tail = "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad";
    // Lengths up to 19 cover runs shorter than an eight-byte word, exact multiples of it, and two
    // words with a remainder.
    for (std::size_t length = 0; length <= 19; ++length) {
        // Digits, which no GBK lead byte takes as its trail byte.
        std::string run;
        for (std::size_t i = 0; i < length; ++i) {
            run += static_cast<char>('0' + i % 10);
        }
        for (const std::string& before : gbkEnds) {
            for (const std::string& after : gbkEnds) {
                const std::string gbk = before + run + after + kGbkTail;
                const std::string expected =
                    GbkToUtf8(before) + run + GbkToUtf8(after) + GbkToUtf8(kGbkTail);
                EXPECT_EQ(ToHex(GbkToUtf8(gbk)), ToHex(expected)) << length;
                const auto room = std::make_unique<char[]>(Utf8RoomForGbk(gbk.size()));
                // The return value is the number of bytes written. It is needed to read the
                // result, since the room is only an upper bound on the length.
                const std::size_t written = GbkToUtf8Into(gbk, room.get());
                EXPECT_EQ(ToHex(std::string(room.get(), written)), ToHex(expected)) << length;
            }
        }
        for (const std::string& before : utf8Ends) {
            for (const std::string& after : utf8Ends) {
                EXPECT_EQ(ToHex(Utf8ToGbk(before + run + after + kUtf8Tail)),
                          ToHex(Utf8ToGbk(before) + run + Utf8ToGbk(after) + Utf8ToGbk(kUtf8Tail)))
                    << length;
            }
        }
    }
}

TEST(Charset, GbkToUtf8IntoConvertsZerosToo) {
    // Six bytes in, seven out: just the pair grows, from two bytes to three. GbkToUtf8 would stop
    // at the first zero.
    const std::string gbk("a\0\xd6\xd0\0b", 6);
    const auto room = std::make_unique<char[]>(Utf8RoomForGbk(gbk.size()));
    const std::size_t written = GbkToUtf8Into(gbk, room.get());
    EXPECT_EQ(std::string(room.get(), written), std::string("a\0\xe4\xb8\xad\0b", 7));
}

// Converted a piece at a time, wherever the pieces end (inside a pair, after a lone lead byte
// that the next byte completes or not), a text comes out as it does at once.
TEST(Charset, GbkToUtf8IntoPieceAfterPieceWritesTheWholeText) {
    // The text mixes whole pairs, a lead byte with a byte that cannot follow it (81 30), a pair
    // with an ASCII trail byte (d6 64), the single bytes ff and 80, and a lone lead byte at the
    // very end.
    const std::string gbk =
        "a\xd6\xd0\x81\x30\xd6"
        "d\xf3\x77\xff\x80 \xd6\xd0\xce\xc4"
        "bcdefghij\xd6";
    const auto whole = std::make_unique<char[]>(Utf8RoomForGbk(gbk.size()));
    // The conversion runs while the constructor's arguments are evaluated, so the room is filled
    // before the string copies from it.
    const std::string expected(whole.get(), GbkToUtf8Into(gbk, whole.get()));
    for (std::size_t pieceBytes = 1; pieceBytes <= gbk.size(); ++pieceBytes) {
        const auto room = std::make_unique<char[]>(Utf8RoomForGbk(gbk.size()));
        std::size_t written = 0;
        // The loop has no increment because the call itself moves pos. It may move past the
        // piece's end: with pieces of one byte, a pair whose lead byte is last has to be taken
        // whole, which is why the full text is passed and not a slice.
        for (std::size_t pos = 0; pos < gbk.size();) {
            const std::size_t before = pos;
            // Each piece is written right after the one before, so the room sized for the whole
            // text is enough for all of them.
            written += GbkToUtf8Into(gbk, pos, std::min(gbk.size(), pos + pieceBytes),
                                     room.get() + written);
            // A call that consumed nothing would make this loop endless. The assertion leaves the
            // test instead.
            ASSERT_GT(pos, before);
        }
        EXPECT_EQ(ToHex(std::string(room.get(), written)), ToHex(expected)) << pieceBytes;
    }
}

TEST(Charset, LargeTextsConvertAsTheirPiecesDo) {
    // The piece ends with the complete pair d6 64, so the next copy starts on a fresh character. A
    // piece ending in a lone lead byte would pair with the following a.
    const std::string gbkPiece =
        "ab \xd6\xd0\xf3\x77 \x81\x30 \x80 c\xd6"
        "d";
    const std::string utf8Piece = "ab \xe4\xb8\xad\xf0\x9f\x98\x80 e\xcc\x81 \xff x";
    std::string gbk;
    std::string utf8;
    // Both texts grow in the same loop and hold the same number of pieces, though their sizes
    // differ.
    while (gbk.size() < (1u << 20)) {
        gbk += gbkPiece;
        utf8 += utf8Piece;
    }
    const auto repeated = [](const auto& piece, std::size_t times) {
        // The piece arrives as a const reference, so its type is stripped to get a string that can
        // be appended to. This serves std::string and std::u16string alike.
        std::remove_cvref_t<decltype(piece)> whole;
        for (std::size_t i = 0; i < times; ++i) {
            whole += piece;
        }
        return whole;
    };
    // The division is exact, as the text is made of whole pieces.
    const std::size_t gbkTimes = gbk.size() / gbkPiece.size();
    const std::size_t utf8Times = utf8.size() / utf8Piece.size();
    EXPECT_EQ(GbkToUtf8(gbk), repeated(GbkToUtf8(gbkPiece), gbkTimes));
    EXPECT_EQ(GbkToUtf16(gbk), repeated(GbkToUtf16(gbkPiece), gbkTimes));
    EXPECT_EQ(Utf8ToGbk(utf8), repeated(Utf8ToGbk(utf8Piece), utf8Times));
    EXPECT_EQ(Utf8ToUtf16(utf8), repeated(Utf8ToUtf16(utf8Piece), utf8Times));
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    const std::u16string utf16Piece = Utf8ToUtf16(utf8Piece);
    EXPECT_EQ(Utf16ToGbk(utf16), repeated(Utf16ToGbk(utf16Piece), utf8Times));
    // The comparison is with the converted piece and not with utf8 itself, because the invalid
    // byte ff has already become U+FFFD and comes back as ef bf bd.
    EXPECT_EQ(Utf16ToUtf8(utf16), repeated(Utf16ToUtf8(utf16Piece), utf8Times));
}

TEST(ConvertEncoding, GrowsTheOutputForLongExpandingInput) {
    std::string gbk;
    std::string utf8;
    for (int i = 0; i < 5000; ++i) {
        gbk += "\xd6\xd0";
        utf8 += "\xe4\xb8\xad";
    }
    // 10000 bytes grow to 15000, so an output buffer as large as the input is not enough.
    EXPECT_EQ(ToText(ConvertEncoding(ToBytes(gbk), "CP936", "UTF-8")), utf8);
    // Four times the input needs several rounds of growth.
    EXPECT_EQ(ConvertEncoding(ToBytes(std::string(3000, 'a')), "UTF-8", "UTF-32LE").size(), 12000u);
    // One byte already needs four, so room in proportion to a tiny input must grow too. The size
    // also shows that no byte order mark is written.
    EXPECT_EQ(ConvertEncoding(ToBytes("a"), "UTF-8", "UTF-32LE").size(), 4u);
}

TEST(ConvertEncoding, EndsStatefulEncodingsInTheirInitialState) {
    const std::string jis =
        ToText(ConvertEncoding(ToBytes("\xe6\x97\xa5"), "UTF-8", "ISO-2022-JP"));
    // The bytes 1b 24 42 switch to the two-byte set, 46 7c is the character, and 1b 28 42 switches
    // back to ASCII. That last escape belongs to no character, so it appears only if the converter
    // is flushed after the input ends. Without it, text appended later would be read as two-byte
    // characters.
    EXPECT_EQ(ToHex(jis), ToHex("\x1b$B"
                                "F|"
                                "\x1b(B"));
}

}  // namespace
}  // namespace varnel::test
