// The URL codec over arbitrary bytes: UrlEncode in its four modes, UrlDecode in both, LinkEncode.
// Beyond "no crash, no leak, no undefined behaviour" it checks the round trips the codec promises.
// The codec reads a text up to its first zero byte, as the program's zero-terminated texts end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "text/charset.h"
#include "text/url_codec.h"

namespace {

using varnel::test::Check;

bool IsEncodedByte(char c) {
    return c == '%' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsUnreserved(char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

void CheckFullEncoding(const std::string& raw) {
    const std::string text(varnel::UpToFirstZero(raw));
    const std::string encoded = varnel::UrlEncode(raw);
    Check(encoded.size() == 3 * text.size(), "UrlEncode writes three bytes per byte", encoded);
    Check(std::all_of(encoded.begin(), encoded.end(), IsEncodedByte),
          "UrlEncode writes only % and upper-case hex digits", encoded);
    Check(varnel::UrlDecode(encoded) == text, "UrlDecode inverts UrlEncode", text);
}

void CheckUnreservedEncoding(const std::string& raw) {
    const std::string text(varnel::UpToFirstZero(raw));
    const std::string encoded = varnel::UrlEncode(raw, {.keepUnreserved = true});
    Check(std::all_of(encoded.begin(), encoded.end(),
                      [](char c) { return c == '%' || IsUnreserved(c); }),
          "UrlEncode keeps only unreserved bytes", encoded);
    Check(varnel::UrlDecode(encoded) == text,
          "UrlDecode inverts UrlEncode with unreserved bytes kept", text);
}

void CheckUtf8Encoding(const std::string& raw) {
    const std::string text(varnel::UpToFirstZero(raw));
    const std::string encoded = varnel::UrlEncode(raw, {.asUtf8 = true});
    Check(encoded.size() % 3 == 0, "UrlEncode asUtf8 writes whole percent sequences", encoded);
    Check(varnel::UrlDecode(encoded) == varnel::GbkToUtf8(text),
          "UrlEncode asUtf8 encodes the UTF-8 bytes of the text", text);
    Check(varnel::UrlDecode(encoded, {.fromUtf8 = true}) ==
              varnel::Utf8ToGbk(varnel::GbkToUtf8(text)),
          "UrlDecode fromUtf8 undoes UrlEncode asUtf8", text);
    (void)varnel::UrlEncode(raw, {.keepUnreserved = true, .asUtf8 = true});
}

void CheckDecoding(const std::string& text) {
    const std::string plain = varnel::UrlDecode(text);
    Check(plain.size() <= text.size(), "UrlDecode never lengthens a text", text);
    Check(plain.find('\0') == std::string::npos, "UrlDecode never writes a zero byte", plain);
    (void)varnel::UrlDecode(text, {.fromUtf8 = true});
}

void CheckLinkEncoding(const std::string& raw) {
    const std::string text(varnel::UpToFirstZero(raw));
    const std::string encoded = varnel::LinkEncode(raw);
    Check(
        std::all_of(encoded.begin(), encoded.end(), [](char c) { return c >= 0x21 && c <= 0x7A; }),
        "LinkEncode writes only bytes 0x21 to 0x7A", encoded);
    if (!text.empty()) {
        // A character kept in four bytes is no input for iconv, and LinkEncode converts the
        // text that holds one itself.
        const bool converts =
            varnel::HoldsFourByteForms(text) ||
            !varnel::ConvertEncoding(varnel::ToBytes(text), "CP936", "UTF-8").empty();
        Check(converts == !encoded.empty(), "LinkEncode is empty exactly for invalid GBK", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckFullEncoding(text);
    CheckUnreservedEncoding(text);
    CheckUtf8Encoding(text);
    CheckDecoding(text);
    CheckLinkEncoding(text);
    return 0;
}
