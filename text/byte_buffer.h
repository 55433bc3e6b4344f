#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// A counted array of bytes: response bodies, file contents, converter input and output.
using ByteBuffer = std::vector<std::uint8_t>;

inline ByteBuffer ToBytes(std::string_view text) {
    return ByteBuffer(text.begin(), text.end());
}

inline std::string ToText(const ByteBuffer& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace varnel
