// Every charset conversion over arbitrary bytes, in both directions, on both routes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "text/charset.h"

namespace {

using varnel::ByteBuffer;
using varnel::test::Check;

// True when the last two bytes are both zero, which is a zero unit in either byte order. The size
// test comes first because the indexes count back from the end and would wrap on a buffer of zero
// or one byte.
bool EndsInZeroUnit(const ByteBuffer& wide) {
    return wide.size() >= 2 && wide[wide.size() - 1] == 0 && wide[wide.size() - 2] == 0;
}

void CheckCodePageRoute(const std::string& text) {
    // Emptiness is judged by what stands before the first zero byte: a zero byte followed by "abc"
    // must convert to nothing at all, not to a lone terminator.
    const bool empty = varnel::UpToFirstZero(text).empty();
    for (const int codePage :
         {varnel::kCodePageAnsi, varnel::kCodePageGbk, varnel::kCodePageUtf8}) {
        const ByteBuffer wide = varnel::TextToWide(text, codePage);
        Check(wide.size() % 2 == 0, "TextToWide gives whole UTF-16 units");
        Check(empty ? wide.empty() : EndsInZeroUnit(wide),
              "TextToWide ends in a zero unit, or is empty for an empty text");
        (void)varnel::WideToText(wide, codePage);
        // Units that are not terminated, or an odd byte count, must not be read past.
        (void)varnel::WideToText(varnel::ToBytes(text), codePage);
    }
    // A terminated "A" in UTF-16LE, well formed so that an empty result from WideToText can only
    // be due to the code page.
    const ByteBuffer letterA = {0x41, 0, 0, 0};
    Check(varnel::TextToWide(text, 1252).empty() && varnel::WideToText(letterA, 1252).empty(),
          "an unknown code page gives an empty result");
    // The string round trips below run only on text without a zero byte.
    if (text.find('\0') != std::string::npos) {
        return;
    }
    const std::string utf8 = varnel::GbkToUtf8(text);
    Check(varnel::test::IsValidUtf8(utf8), "GbkToUtf8 gives valid UTF-8", utf8);
    const std::string gbk = varnel::Utf8ToGbk(text);
    // The comparison starts from the converted GBK, not from `text`, because arbitrary bytes may
    // lose characters in the first conversion and need not come back.
    Check(varnel::Utf8ToGbk(varnel::GbkToUtf8(gbk)) == gbk,
          "GBK produced by the converter survives a round trip through UTF-8", text);
    const std::string kept = varnel::Utf8ToGbkLossless(text);
    Check(varnel::Utf8ToGbkLossless(varnel::GbkToUtf8(kept)) == kept,
          "every character Utf8ToGbkLossless keeps reads back", text);
    Check(varnel::GbkToUtf16(kept).find(u'\xfffd') == std::u16string::npos,
          "Utf8ToGbkLossless writes nothing that reads as a replaced character", text);
}

void CheckByteRoute(const ByteBuffer& bytes) {
    const ByteBuffer wide = varnel::Utf8BytesToWide(bytes);
    Check(wide.size() % 2 == 0, "Utf8BytesToWide gives whole UTF-16 units");
    Check(bytes.empty() == wide.empty(), "Utf8BytesToWide is empty exactly for empty input");
    const ByteBuffer gbk = varnel::Utf8BytesToGbk(bytes);
    // This also holds for empty input, and zero bytes count as ASCII, so 41 00 42 must come back
    // as all three bytes.
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; })) {
        Check(gbk == bytes, "Utf8BytesToGbk keeps ASCII as it is");
    }
}

// Valid UTF-8 without the Unicode tag characters U+E0000 to U+E007F (F3 A0 80 80 to F3 A0 81 BF),
// which glibc's iconv leaves out, reporting no error, when it converts into a charset that is not
// a Unicode form.
ByteBuffer WithoutTagCharacters(const ByteBuffer& utf8) {
    ByteBuffer kept;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // The index test keeps the reads inside the buffer, so a sequence cut off at the end is
        // kept.
        if (i + 3 < utf8.size() && utf8[i] == 0xF3 && utf8[i + 1] == 0xA0 &&
            (utf8[i + 2] == 0x80 || utf8[i + 2] == 0x81)) {
            // Together with the loop's own step this passes all four bytes: 41 F3 A0 81 81 42
            // becomes 41 42.
            i += 3;
            continue;
        }
        kept.push_back(utf8[i]);
    }
    return kept;
}

// A conversion that succeeds must be undone exactly by the opposite one, back to `expected`.
void CheckIconvRoundTrip(const ByteBuffer& bytes, const char* from, const char* to,
                         const ByteBuffer& expected) {
    const ByteBuffer there = varnel::ConvertEncoding(bytes, from, to);
    // An empty result, whether the conversion was refused or had nothing to convert, leaves
    // nothing to undo.
    if (there.empty()) {
        return;
    }
    const ByteBuffer back = varnel::ConvertEncoding(there, to, from);
    Check(back == expected, "ConvertEncoding round trip", from);
}

void CheckIconvRoundTrip(const ByteBuffer& bytes, const char* from, const char* to) {
    CheckIconvRoundTrip(bytes, from, to, bytes);
}

void CheckIconvRoute(const ByteBuffer& bytes) {
    CheckIconvRoundTrip(bytes, "GB2312", "UTF-8");
    // GB2312 is not a Unicode form, so tag characters are not expected back here; through UTF-32LE
    // below they must survive.
    CheckIconvRoundTrip(bytes, "UTF-8", "GB2312", WithoutTagCharacters(bytes));
    CheckIconvRoundTrip(bytes, "UTF-8", "UTF-32LE");
    CheckIconvRoundTrip(bytes, "CP936", "UTF-16LE");
    static constexpr std::array kOtherNames = {"ISO-2022-CN", "UTF-7", "GB18030", "no-such-name",
                                               ""};
    // No result is compared for these names; the calls only have to return, whatever the bytes.
    for (const char* name : kOtherNames) {
        (void)varnel::ConvertEncoding(bytes, name, "UTF-8");
        (void)varnel::ConvertEncoding(bytes, "UTF-8", name);
    }
}

}  // namespace

// Entry point that libFuzzer calls once per input. A failed check aborts the process, so reaching
// the return means that each check held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteBuffer bytes(data, data + size);
    CheckCodePageRoute(varnel::ToText(bytes));
    CheckByteRoute(bytes);
    CheckIconvRoute(bytes);
    return 0;
}
