#pragma once

// Small helpers for writing and showing exact bytes in the text tests.

#include <cstdio>
#include <string>
#include <string_view>

#include "text/byte_buffer.h"

namespace varnel::test {

// "e4 b8 ad" -> the three bytes; blanks are ignored.
inline std::string FromHex(std::string_view hex) {
    std::string bytes;
    std::string digits;
    for (char c : hex) {
        if (c == ' ') {
            continue;
        }
        digits.push_back(c);
        if (digits.size() == 2) {
            bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

inline std::string ToHex(std::string_view bytes) {
    std::string hex;
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", b);
        hex += hex.empty() ? "" : " ";
        hex += buffer;
    }
    return hex;
}

inline std::string ToHex(const ByteBuffer& bytes) {
    return ToHex(ToText(bytes));
}

// UTF-16LE bytes of the units, as TextToWide and Utf8BytesToWide return them.
inline ByteBuffer Wide(std::u16string_view units) {
    ByteBuffer bytes;
    for (char16_t u : units) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

}  // namespace varnel::test
