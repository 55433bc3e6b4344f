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

bool EndsInZeroUnit(const ByteBuffer& wide) {
    return wide.size() >= 2 && wide[wide.size() - 1] == 0 && wide[wide.size() - 2] == 0;
}

void CheckCodePageRoute(const std::string& text) {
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
    const ByteBuffer letterA = {0x41, 0, 0, 0};
    Check(varnel::TextToWide(text, 1252).empty() && varnel::WideToText(letterA, 1252).empty(),
          "an unknown code page gives an empty result");
    if (text.find('\0') != std::string::npos) {
        return;
    }
    const std::string utf8 = varnel::GbkToUtf8(text);
    Check(varnel::test::IsValidUtf8(utf8), "GbkToUtf8 gives valid UTF-8", utf8);
    const std::string gbk = varnel::Utf8ToGbk(text);
    Check(varnel::Utf8ToGbk(varnel::GbkToUtf8(gbk)) == gbk,
          "GBK produced by the converter survives a round trip through UTF-8", text);
}

void CheckByteRoute(const ByteBuffer& bytes) {
    const ByteBuffer wide = varnel::Utf8BytesToWide(bytes);
    Check(wide.size() % 2 == 0, "Utf8BytesToWide gives whole UTF-16 units");
    Check(bytes.empty() == wide.empty(), "Utf8BytesToWide is empty exactly for empty input");
    const ByteBuffer gbk = varnel::Utf8BytesToGbk(bytes);
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; })) {
        Check(gbk == bytes, "Utf8BytesToGbk keeps ASCII as it is");
    }
}

// A conversion that succeeds must be undone exactly by the opposite one.
void CheckIconvRoundTrip(const ByteBuffer& bytes, const char* from, const char* to) {
    const ByteBuffer there = varnel::ConvertEncoding(bytes, from, to);
    if (there.empty()) {
        return;
    }
    const ByteBuffer back = varnel::ConvertEncoding(there, to, from);
    Check(back == bytes, "ConvertEncoding round trip", from);
}

void CheckIconvRoute(const ByteBuffer& bytes) {
    CheckIconvRoundTrip(bytes, "GB2312", "UTF-8");
    CheckIconvRoundTrip(bytes, "UTF-8", "GB2312");
    CheckIconvRoundTrip(bytes, "UTF-8", "UTF-32LE");
    CheckIconvRoundTrip(bytes, "CP936", "UTF-16LE");
    static constexpr std::array kOtherNames = {"ISO-2022-CN", "UTF-7", "GB18030", "no-such-name",
                                               ""};
    for (const char* name : kOtherNames) {
        (void)varnel::ConvertEncoding(bytes, name, "UTF-8");
        (void)varnel::ConvertEncoding(bytes, "UTF-8", name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteBuffer bytes(data, data + size);
    CheckCodePageRoute(varnel::ToText(bytes));
    CheckByteRoute(bytes);
    CheckIconvRoute(bytes);
    return 0;
}
