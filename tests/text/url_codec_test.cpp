/*
 * Checks how GBK text is percent-encoded and decoded, with the options asUtf8 and fromUtf8
 * switching the encoded side to UTF-8. Two tables hold the byte-level rules, and each decoding
 * case runs through both UrlDecode and UrlDecodeInPlace, which must agree. Pages longer than one
 * piece then test decoding in place with a callback that is asked at each pause and can end the
 * work. The last tests cover LinkEncode, which writes the UTF-8 form of GBK text and answers with
 * an empty string when the text is not GBK.
 */
#include "text/url_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/text/test_bytes.h"
#include "text/charset.h"

namespace varnel::test {
namespace {

using namespace std::string_view_literals;

// The views point at string literals, which live as long as the program. A text with a zero byte
// inside needs the sv suffix, since a plain literal would be measured only up to that byte.
struct EncodeCase {
    std::string_view text;
    UrlEncoding encoding;
    std::string_view encoded;
};

class UrlEncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeCases, EncodeAsSpecified) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(UrlEncode(c.text, c.encoding), c.encoded);
}

// Without options every byte is encoded, letters included. keepUnreserved spares letters, digits,
// "-" and ".", but not "_" or "~", and a blank becomes %20, not "+". In \xf3\x77 the second byte
// equals an ASCII "w" but belongs to the character, so it must not be kept as a letter.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlEncodeCases,
    ::testing::Values(
        EncodeCase{"", {.asUtf8 = true}, ""}, EncodeCase{"", {.keepUnreserved = true}, ""},
        EncodeCase{"abc", {.asUtf8 = true}, "%61%62%63"},
        EncodeCase{"abc", {.keepUnreserved = true, .asUtf8 = true}, "abc"},
        EncodeCase{"a-b.c_d~e f/g", {.keepUnreserved = true}, "a-b.c%5Fd%7Ee%20f%2Fg"},
        EncodeCase{"AZaz09-.", {.keepUnreserved = true}, "AZaz09-."},
        EncodeCase{"+ ", {.keepUnreserved = true}, "%2B%20"}, EncodeCase{"\t\x01", {}, "%09%01"},
        EncodeCase{"\xd6\xd0", {.asUtf8 = true}, "%E4%B8%AD"},  // 中 as UTF-8
        EncodeCase{"\xd6\xd0", {}, "%D6%D0"},                   // its GBK bytes
        EncodeCase{"\xd6\xd0", {.keepUnreserved = true, .asUtf8 = true}, "%E4%B8%AD"},
        EncodeCase{"\xf3\x77", {.keepUnreserved = true, .asUtf8 = true}, "%E9%AB%94"},  // 體
        EncodeCase{"\xff\x80", {}, "%FF%80"}, EncodeCase{"ab\0cd"sv, {}, "%61%62"}));

TEST(UrlEncode, ChineseCharactersGiveThreeSequencesStartingWithE) {
    for (std::string_view utf8 : {"一", "中", "體", "龥", "鿿"}) {
        std::string encoded = UrlEncode(Gbk(utf8), {.asUtf8 = true});
        // Gbk gives "?" for a character it lacks. That would encode to the three characters %3F
        // and fail the length check below.
        if (Gbk(utf8) == "?") {
            continue;  // not every character of the block is in GBK
        }
        // This block, U+4E00 to U+9FFF, takes three UTF-8 bytes led by E4 to E9, so the result is
        // three times "%XX", nine characters beginning with "%E".
        ASSERT_EQ(encoded.size(), 9u) << encoded;
        EXPECT_EQ(encoded.substr(0, 2), "%E") << encoded;
    }
}

struct DecodeCase {
    std::string_view text;
    UrlDecoding decoding;
    std::string_view decoded;
};

class UrlDecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UrlDecodeCases, DecodeAsSpecified) {
    const DecodeCase& c = GetParam();
    // Compared as hex so that a failure shows bytes that do not print.
    EXPECT_EQ(ToHex(UrlDecode(c.text, c.decoding)), ToHex(c.decoded)) << c.text;
    // Decoded in the text's own storage, overlapping runs and sequences at the end included.
    EXPECT_EQ(ToHex(UrlDecodeInPlace(std::string(c.text), c.decoding)), ToHex(c.decoded)) << c.text;
}

// A "%" takes the next two characters as digits, whatever they are. A character that is no hex
// digit, or is missing at the end, counts as -2, and the sum is taken modulo 256: "%zz" gives -32
// - 2 = -34, which is 0xDE. A decoded zero byte is dropped, while a raw one ends the text.
// Expected values such as "\xe4" "1" are split because the escape would otherwise swallow the
// digit.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlDecodeCases,
    ::testing::Values(DecodeCase{"", {}, ""}, DecodeCase{"", {.fromUtf8 = true}, ""},
                      DecodeCase{"a%2Fb", {}, "a/b"}, DecodeCase{"a%2fb", {}, "a/b"},
                      DecodeCase{"a+b", {}, "a+b"}, DecodeCase{"x%00y", {}, "xy"},
                      DecodeCase{"%E4%B8%AD", {.fromUtf8 = true}, "\xd6\xd0"},
                      DecodeCase{"%e4%b8%ad", {.fromUtf8 = true}, "\xd6\xd0"},
                      DecodeCase{"%E4%B8%AD", {}, "\xe4\xb8\xad"},
                      DecodeCase{"100%\"x", {}, "100\xde"}, DecodeCase{"%zz", {}, "\xde"},
                      DecodeCase{"%", {}, "\xde"}, DecodeCase{"a%", {}, "a\xde"},
                      DecodeCase{"%4", {}, "\x3e"},   // 16 * 4 - 2
                      DecodeCase{"%z4", {}, "\xe4"},  // -32 + 4, modulo 256
                      DecodeCase{"%4z", {}, "\x3e"},
                      DecodeCase{"%%41",
                                 {},
                                 "\xe4"
                                 "1"},  // "%" and "4" are the digits
                      DecodeCase{"%G0", {}, "\xe0"}, DecodeCase{"%0g", {}, "\xfe"},  // 0 * 16 - 2
                      DecodeCase{"\xd6\xd0%41",
                                 {},
                                 "\xd6\xd0"
                                 "A"},
                      DecodeCase{"%E4%B8%AD%F3%77", {}, "\xe4\xb8\xad\xf3\x77"},
                      DecodeCase{"a%2Fb\0%41"sv, {}, "a/b"}));

TEST(UrlDecode, ReadsTheCharactersOfAUtf8PageInGbk) {
    // With fromUtf8 the raw UTF-8 bytes of the page are converted along with the percent-encoded
    // ones.
    EXPECT_EQ(UrlDecode("<b>\xe4\xb8\xad</b>&dn=%E9%AB%94%20%e8%bc%af", {.fromUtf8 = true}),
              Gbk("<b>中</b>&dn=體 輯"));
    EXPECT_EQ(UrlDecode("%EA%B0%80x", {.fromUtf8 = true}), "?x");  // Korean: not in GBK
}

TEST(UrlDecode, UndoesUrlEncode) {
    const std::string text = Gbk("magnet:?xt=urn:btih:ABC&dn=流浪地球 體 ~_/%");
    EXPECT_EQ(UrlDecode(UrlEncode(text)), text);
    EXPECT_EQ(UrlDecode(UrlEncode(text, {.keepUnreserved = true})), text);
    EXPECT_EQ(
        UrlDecode(UrlEncode(text, {.keepUnreserved = true, .asUtf8 = true}), {.fromUtf8 = true}),
        text);
}

// Decoded in pieces with a pause between them, a page comes out as decoded whole, whatever stands
// where one piece ends and the next begins: a character's bytes, a "%" and its digits, a run of
// stray continuation bytes, or percent-encoded UTF-8.
TEST(UrlDecodeInPlace, DecodesInPiecesAsWhole) {
    // Has to equal the piece length that UrlDecodeInPlace works with. Otherwise the sequences
    // below no longer lie across a join and the test proves little.
    constexpr std::size_t kPiece = std::size_t{1} << 18;
    std::vector<std::string> pages;
    // The number of bytes left before the join. With 2, the character E6 98 9F is cut after 98;
    // with 4, the four-byte F0 9F 98 80 ends exactly at the join.
    for (std::size_t before = 1; before <= 4; ++before) {
        const std::string stretch(kPiece - before, 'a');
        pages.push_back(stretch + "\xE6\x98\x9F\xF0\x9F\x98\x80 tail" + stretch + "\xE6\x98");
        pages.push_back(stretch + "%E6%98%9F%4" + stretch + "%");
        pages.push_back(stretch + std::string(9, '\x80') + "\xE6\x98\x80\x80" + stretch);
        pages.push_back(stretch + "\xF0\x9F\x98\x80\x80\x80" + stretch + "%00%41");
    }
    std::string mixed;
    // Fills more than three pieces from the index alone, so the page is the same on each run.
    // Every seventh step adds an encoded character, which puts such sequences at many different
    // offsets.
    for (std::size_t i = 0; mixed.size() < 3 * kPiece; ++i) {
        // Any byte but zero, which ends the page.
        mixed += static_cast<char>((i * 2654435761u >> 13) % 255 + 1);
        mixed += i % 7 == 0 ? "%e6%98%9f" : "";
    }
    pages.push_back(mixed);
    for (const std::string& page : pages) {
        for (const bool fromUtf8 : {false, true}) {
            int pauses = 0;
            // A copy is handed over because the function works in the storage it gets, and the
            // page is needed again for the comparison. The callback counts the pauses and returns
            // true each time, which means go on.
            const std::optional<std::string> inPieces = UrlDecodeInPlace(
                std::string(page), {.fromUtf8 = fromUtf8}, [&pauses] { return ++pauses > 0; });
            ASSERT_TRUE(inPieces.has_value());
            // Without a pause the page would have been decoded in one go and the comparison would
            // say nothing about joins.
            EXPECT_GT(pauses, 0);
            EXPECT_EQ(*inPieces, UrlDecode(page, {.fromUtf8 = fromUtf8}))
                << "a page of " << page.size() << " bytes";
        }
    }
}

TEST(UrlDecodeInPlace, EndsAtAPauseThatSaysStop) {
    const std::string page(std::size_t{3} << 18, 'a');
    for (const bool fromUtf8 : {false, true}) {
        for (const int stopAt : {1, 2, 3, 4}) {
            int pauses = 0;
            const std::optional<std::string> decoded =
                UrlDecodeInPlace(std::string(page), {.fromUtf8 = fromUtf8},
                                 [&pauses, stopAt] { return ++pauses < stopAt; });
            // Three pieces have two joins, so plain decoding pauses twice, and decoding from UTF-8
            // four times. With stopAt 3, plain decoding finishes before the callback says stop,
            // while decoding from UTF-8 ends at its third pause without a value.
            EXPECT_EQ(decoded.has_value(), stopAt > (fromUtf8 ? 4 : 2));
            EXPECT_EQ(pauses, std::min(stopAt, fromUtf8 ? 4 : 2));
        }
    }
}

TEST(LinkEncode, KeepsPrintableAsciiUpToLowerZ) {
    const std::string link = "magnet:?xt=urn:btih:0A1b2C3d&dn=Name.2024&tr=udp";
    EXPECT_EQ(LinkEncode(link), link);
    EXPECT_EQ(LinkEncode("a b|c"), "a%20b%7Cc");
    // The kept range runs from "!" (0x21) to "z" (0x7A): the blank just below it and "{" just
    // above it are encoded.
    EXPECT_EQ(LinkEncode("!\"#/[\\]^_`z{|}~\x7f"), "!\"#/[\\]^_`z%7B%7C%7D%7E%7F");
    EXPECT_EQ(LinkEncode("\t"), "%09");
    EXPECT_EQ(LinkEncode(""), "");
}

TEST(LinkEncode, EncodesTheUtf8FormOfChineseNames) {
    EXPECT_EQ(LinkEncode(Gbk("dn=中文")), "dn=%E4%B8%AD%E6%96%87");
    // Traditional characters lie outside GB2312 but inside GBK: the link keeps them.
    EXPECT_EQ(LinkEncode("dn=\xf3\x77\xdd\x8b"), "dn=%E9%AB%94%E8%BC%AF");
    // The same bytes taken as GB2312 give an empty result, so treating the link text as GB2312
    // would lose the whole link and not just one character.
    EXPECT_TRUE(ConvertEncoding(ToBytes("dn=\xf3\x77"), "GB2312", "UTF-8").empty());
}

TEST(LinkEncode, TextThatIsNotGbkGivesAnEmptyLink) {
    // 0x81 begins a two-byte character that never gets its second byte. The valid part before it
    // is not returned either.
    EXPECT_EQ(LinkEncode("magnet:?dn=\x81"), "");
    EXPECT_EQ(LinkEncode("magnet:?dn=\xff"), "");
}

}  // namespace
}  // namespace varnel::test
