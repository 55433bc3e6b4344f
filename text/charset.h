#pragma once

// Conversion between the system code page (GBK, code page 936) and UTF-8 / UTF-16.
// Two routes: the code-page route (through UTF-16, never fails, substitutes what it cannot
// convert) and the iconv route (ConvertEncoding, empty result on any error).
//
// The code-page route maps characters exactly as glibc's "CP936" converter does, from tables
// that the build reads off that converter (tools/make_gbk_tables.cpp): whole pages convert at
// table speed, and the first conversion costs nothing extra. It is safe from any thread.
//
// Substitutions on the code-page route:
// - a character GBK lacks becomes "?" (one per character, a surrogate pair included);
// - an invalid UTF-8 sequence becomes U+FFFD, one for each maximal subpart of a valid sequence;
// - an invalid GBK byte, or a lead and trail byte pair that is no character, becomes U+FFFD;
//   a lead byte followed by an ASCII byte that does not complete it is replaced alone, and the
//   ASCII byte is kept;
// - a lone surrogate becomes U+FFFD in UTF-8 and "?" in GBK.
// Code pages other than 0, 936 and 65001 give an empty result.

#include <cstddef>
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
// How many bytes of UTF-8 `gbkBytes` bytes of GBK may take, at most.
constexpr std::size_t Utf8RoomForGbk(std::size_t gbkBytes) {
    return 3 * gbkBytes;
}
// GbkToUtf8 of every byte of `gbk`, zeros included, written from `room`, which holds
// Utf8RoomForGbk(gbk.size()) bytes; returns how many it wrote. For a caller that keeps its room
// from one text to the next, where a fresh string would be written twice (zeros, then text).
std::size_t GbkToUtf8Into(std::string_view gbk, char* room);
// The same for the characters of `gbk` that start from `pos`, the start of a character, to before
// `end`: `pos` moves past the last of them, which may reach past `end`. Piece after piece, a text
// comes out as it does at once.
std::size_t GbkToUtf8Into(std::string_view gbk, std::size_t& pos, std::size_t end, char* room);
// Exactly the UTF-16LE units of the UTF-8 bytes, no terminating unit.
ByteBuffer Utf8BytesToWide(const ByteBuffer& bytes);
ByteBuffer Utf8BytesToGbk(const ByteBuffer& bytes);
// iconv with the names as given; empty on any error, never partial output.
ByteBuffer ConvertEncoding(const ByteBuffer& bytes, const std::string& from, const std::string& to);

// A GBK text from UTF-8 source text: how the program writes its own Chinese texts.
inline std::string Gbk(std::string_view utf8) {
    return Utf8ToGbk(utf8);
}

// The text as the zero-terminated operations read it: up to its first zero byte.
inline std::string_view UpToFirstZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// Unicode forms for code inside the program. These convert every byte or unit of their input,
// zeros included, with the substitutions above.
// Always well-formed UTF-16: GBK has only BMP characters, and none is a surrogate.
std::u16string GbkToUtf16(std::string_view gbk);
std::string Utf16ToGbk(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Writes a base character followed by a combining mark as the precomposed character where GBK
// has one (e + U+0301 becomes U+00E9), repeatedly, so u + U+0308 + U+0301 becomes U+01D8.
std::u16string ComposeForGbk(std::u16string_view utf16);

}  // namespace varnel
