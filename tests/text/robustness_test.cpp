// Every conversion and the matcher over seeded random bytes: no crash, no exception, and the
// properties that hold for any input.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/text/test_bytes.h"
#include "text/charset.h"
#include "text/regex_matcher.h"
#include "text/url_codec.h"

namespace varnel::test {
namespace {

// Each test seeds its own generator with a fixed number, so with the same standard library a
// failing round comes back with the same input on the next run.
constexpr int kRounds = 3000;

// Random text leaning towards what breaks converters: high bytes, GBK lead bytes before ASCII,
// UTF-8 fragments, percent signs, zero bytes, regex syntax.
class RandomText {
  public:
    explicit RandomText(unsigned seed) : engine_(seed) {}

    // Appends until the drawn length of 0 to 47 bytes is reached. About one step in three adds a
    // whole piece, the others one byte of any value. The last piece may overshoot: 46 bytes plus
    // the six of "&nbsp;" give 52. A drawn length of 0 gives an empty text, so empty input is
    // covered as well.
    std::string Next() {
        // Built once and shared by all generators. The zero byte is made with a count, because a
        // "\0" literal would be read as an empty string.
        static const std::vector<std::string> pieces = {"\xd6\xd0",
                                                        "\xf3\x77",
                                                        "\x81",
                                                        "\xff",
                                                        "\x80",
                                                        "\xe4\xb8\xad",
                                                        "\xe4\xb8",
                                                        "\xf0\x9f\x98\x80",
                                                        "\xed\xa0\x80",
                                                        "\xcc\x81",
                                                        "e",
                                                        "%",
                                                        "%4",
                                                        "%zz",
                                                        "%E4",
                                                        "\"",
                                                        "\n",
                                                        "\r\n",
                                                        "(",
                                                        ")",
                                                        "[",
                                                        "*?",
                                                        "\\",
                                                        "\\x2",
                                                        "$1",
                                                        "$",
                                                        "#",
                                                        "\xd2\xfd\xba\xc5",
                                                        "&nbsp;",
                                                        std::string(1, '\0')};
        std::string text;
        const std::size_t length = Pick(48);
        while (text.size() < length) {
            if (Pick(3) == 0) {
                text += pieces[Pick(pieces.size())];
            } else {
                text.push_back(static_cast<char>(Pick(256)));
            }
        }
        return text;
    }

  private:
    // Draws from 0 to bound - 1, both included. The bound must be at least 1, since 0 - 1 wraps
    // around to the largest size.
    std::size_t Pick(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine_);
    }

    // Each draw moves this state on, so the texts depend on the order of the calls: an extra
    // Next() in a round changes the input of the rounds after it.
    std::mt19937 engine_;
};

// Takes text as well formed when decoding and encoding it again returns the same bytes. A cut-off
// e4 b8 fails, because no UTF-16 unit encodes to those two bytes. The check leans on the two
// converters that it helps to test.
bool IsValidUtf8(const std::string& text) {
    return Utf16ToUtf8(Utf8ToUtf16(text)) == text;
}

bool HasLoneSurrogate(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Steps over the low half of a pair. For D83D DE00 the loop would otherwise meet DE00
            // on its own in the next turn and report it as lone.
            ++i;
        } else if (high || low) {
            return true;
        }
    }
    return false;
}

TEST(Robustness, CodePageConversionsGiveWellFormedOutput) {
    RandomText random(20240601);
    for (int round = 0; round < kRounds; ++round) {
        const std::string text = random.Next();
        SCOPED_TRACE(ToHex(text));

        EXPECT_TRUE(IsValidUtf8(GbkToUtf8(text)));
        // Well-formed UTF-16: a surrogate only in a pair, for a character kept in four bytes.
        EXPECT_FALSE(HasLoneSurrogate(GbkToUtf16(text)));
        // The direct conversions give what the way through UTF-16 gives.
        EXPECT_EQ(GbkToUtf8(text), Utf16ToUtf8(GbkToUtf16(UpToFirstZero(text))));
        // The right side is cut at the first zero byte by hand, so the two sides agree only if the
        // direct conversion ends there too.
        EXPECT_EQ(Utf8ToGbk(text), Utf16ToGbk(Utf8ToUtf16(UpToFirstZero(text))));
        // Valid GBK out: converting it back needs no replacement character.
        EXPECT_EQ(GbkToUtf16(Utf8ToGbk(text)).find(u'\xfffd'), std::u16string::npos);
        // Every character kept: the text reads back to what it was written from.
        const std::string kept = Utf8ToGbkLossless(text);
        EXPECT_EQ(GbkToUtf16(kept).find(u'\xfffd'), std::u16string::npos);
        // The kept text must be a fixed point: taken to UTF-8 and written as GBK once more, it
        // comes back byte for byte.
        EXPECT_EQ(Utf8ToGbkLossless(GbkToUtf8(kept)), kept);
        EXPECT_EQ(GbkToUtf16(ToText(Utf8BytesToGbk(ToBytes(text)))).find(u'\xfffd'),
                  std::u16string::npos);

        const std::u16string units = Utf8ToUtf16(text);
        EXPECT_FALSE(HasLoneSurrogate(units));
        // Two bytes for each UTF-16 unit and no terminator: three units make exactly six bytes.
        // TextToWide below differs, as its result ends in a zero unit.
        EXPECT_EQ(Utf8BytesToWide(ToBytes(text)).size(), 2 * units.size());

        for (int codePage : {kCodePageAnsi, kCodePageGbk, kCodePageUtf8, 1252}) {
            const ByteBuffer wide = TextToWide(text, codePage);
            EXPECT_EQ(wide.size() % 2, 0u);
            // An empty result carries no terminator, and size() - 1 would wrap around on it.
            if (!wide.empty()) {
                EXPECT_EQ(wide[wide.size() - 1], 0);
                EXPECT_EQ(wide[wide.size() - 2], 0);
            }
            // A generous upper bound: a unit of two bytes becomes at most three bytes of UTF-8,
            // and this allows six.
            EXPECT_LE(WideToText(wide, codePage).size(), 3 * wide.size());
            // Random bytes read as UTF-16, lone surrogates and odd lengths included.
            EXPECT_TRUE(IsValidUtf8(WideToText(ToBytes(text), kCodePageUtf8)));
            // For an arbitrary code page only the absence of an exception is required, as the
            // result need not be UTF-8.
            EXPECT_NO_THROW(WideToText(ToBytes(text), codePage));
        }
    }
}

TEST(Robustness, ValidGbkSurvivesTheRoundTripThroughUtf8) {
    RandomText random(7);
    for (int round = 0; round < kRounds; ++round) {
        // Raw random bytes would not do as a start, since a malformed sequence cannot survive the
        // trip. Utf8ToGbk has already put a question mark in place of what GBK lacks, so nothing
        // more may be lost afterwards.
        const std::string gbk = Utf8ToGbk(random.Next());  // always valid GBK
        EXPECT_EQ(Utf8ToGbk(GbkToUtf8(gbk)), gbk) << ToHex(gbk);
    }
}

TEST(Robustness, ConvertEncodingNeverFailsLoudly) {
    RandomText random(99);
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GB2312", "UTF-8"},   {"CP936", "UTF-8"},    {"UTF-8", "CP936"},
        {"UTF-8", "UTF-16LE"}, {"UTF-16LE", "UTF-8"}, {"UTF-8", "ISO-2022-JP"}};
    for (int round = 0; round < kRounds; ++round) {
        const ByteBuffer bytes = ToBytes(random.Next());
        for (const auto& [from, to] : routes) {
            // The result may be empty when the input does not convert, and an empty text passes
            // the check below. What must not come out is broken UTF-8. The routes to other
            // encodings have no check of their own and fail only through an exception, which the
            // test framework reports.
            const ByteBuffer converted = ConvertEncoding(bytes, from, to);
            if (to == "UTF-8") {
                EXPECT_TRUE(IsValidUtf8(ToText(converted)));
            }
        }
    }
}

TEST(Robustness, UrlCodecRoundTripsAndEncodesOnlyAllowedBytes) {
    RandomText random(1234);
    for (int round = 0; round < kRounds; ++round) {
        const std::string text = random.Next();
        // Encoding and decoding both end at the first zero byte, so the round trip is compared
        // with the part before it.
        const std::string content = std::string(UpToFirstZero(text));
        SCOPED_TRACE(ToHex(text));

        EXPECT_EQ(UrlDecode(UrlEncode(text)), content);
        EXPECT_EQ(UrlDecode(UrlEncode(text, {.keepUnreserved = true})), content);
        // Decoding can only shorten: "%41" shrinks from three bytes to one, and a lone "%" still
        // gives one byte.
        EXPECT_LE(UrlDecode(text).size(), content.size());
        EXPECT_NO_THROW(UrlDecode(text, {.fromUtf8 = true}));

        const std::string link = LinkEncode(text);
        for (char c : link) {
            // A byte of 0x80 or more fails here whether char is signed, and the value negative, or
            // unsigned and above 0x7A.
            EXPECT_TRUE(c == '%' || (c >= 0x21 && c <= 0x7A));
        }
        // "%" is in the range LinkEncode leaves alone, so only texts without one decode back.
        if (!link.empty() && content.find('%') == std::string::npos) {
            // The link carries the UTF-8 form of the text, so the decoded bytes have to be turned
            // back into GBK before they can equal the input. Text that is not GBK gives an empty
            // link and is left out by the condition above.
            EXPECT_EQ(Utf8ToGbk(UrlDecode(link)), content);
        }
    }
}

TEST(Robustness, MatcherTakesAnyPatternAndSubject) {
    RandomText random(42);
    const std::vector<std::string> patterns = {"(.)", "[\\s|\\S]*?(\\S)", "", "(a)|(b)?",
                                               "\\x22(.*?)"};
    for (int round = 0; round < kRounds; ++round) {
        const std::string subject = random.Next();
        // Even rounds try a random pattern, odd rounds a fixed one. As 2 and 5 share no divisor,
        // the odd rounds reach all five: rounds 1, 3, 5, 7 and 9 take entries 1, 3, 0, 2 and 4.
        // Quote substitution is on in every fourth round, all of them even, so it meets random
        // patterns only.
        const std::string pattern =
            round % 2 == 0 ? random.Next() : patterns[round % patterns.size()];
        RegexMatcher matcher;
        bool created = matcher.Create(pattern, subject,
                                      {.caseSensitive = round % 3 == 0,
                                       .multiline = round % 5 != 0,
                                       .global = round % 7 != 0,
                                       .substituteQuotes = round % 4 == 0});
        if (!created) {
            EXPECT_EQ(matcher.MatchCount(), 0);
        }
        // Valid numbers start at 1, so both loops begin one below and end one above the valid
        // range. After a failed Create the outer loop still runs for 0 and 1.
        for (std::int32_t i = 0; i <= matcher.MatchCount() + 1; ++i) {
            for (std::int32_t j = 0; j <= matcher.SubmatchCount() + 1; ++j) {
                EXPECT_NO_THROW(matcher.SubmatchText(i, j));
            }
            EXPECT_NO_THROW(matcher.MatchText(i));
        }
        // Also called when Create has failed. The random replacement can hold "$1" or a "$" with
        // nothing after it.
        EXPECT_NO_THROW(matcher.Replace(random.Next()));
    }
}

}  // namespace
}  // namespace varnel::test
