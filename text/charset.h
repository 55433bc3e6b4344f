#pragma once

// Conversion between the system code page (GBK, code page 936) and UTF-8 / UTF-16.
// Two routes: the code-page route (through UTF-16, never fails, substitutes what it cannot
// convert) and the iconv route (ConvertEncoding, empty result on any error).

#include <string>
#include <string_view>

#include "text/byte_buffer.h"

namespace varnel {

inline constexpr int kCodePageAnsi = 0;  // the system's ANSI code page: GBK here
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;

// UTF-16LE units of `text` read in `codePage`, the terminating zero unit included.
ByteBuffer TextToWide(std::string_view text, int codePage = kCodePageUtf8);
// Text in `codePage` from UTF-16LE units up to their first zero unit.
std::string WideToText(const ByteBuffer& wide, int codePage = kCodePageAnsi);
std::string GbkToUtf8(std::string_view text);
std::string Utf8ToGbk(std::string_view text);
// Exactly the UTF-16LE units of the UTF-8 bytes, no terminating unit.
ByteBuffer Utf8BytesToWide(const ByteBuffer& bytes);
ByteBuffer Utf8BytesToGbk(const ByteBuffer& bytes);
// iconv with the names as given; empty on any error, never partial output.
ByteBuffer ConvertEncoding(const ByteBuffer& bytes, const std::string& from, const std::string& to);

// A GBK text from UTF-8 source text: how the program writes its own Chinese texts.
inline std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

}  // namespace varnel
