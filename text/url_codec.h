#pragma once

// Percent-encoding of texts for addresses, and its inverse. Texts are GBK and read up to their
// first zero byte; nothing here fails: a conversion that cannot be done gives an empty text.

#include <string>
#include <string_view>

namespace varnel {

// Every byte as "%" and two upper-case hex digits; with `keepUnreserved`, "-", ".", digits and
// ASCII letters stay as they are. With `asUtf8` the bytes are those of the text in UTF-8.
std::string UrlEncode(std::string_view text, bool keepUnreserved = false, bool asUtf8 = false);

// Each "%" and the two bytes after it become one byte (16 * high + low, modulo 256, where a
// byte that is no hex digit or lies past the end counts as -2); a zero byte is dropped. Other
// bytes are copied. With `fromUtf8` the decoded bytes are then converted from UTF-8 to GBK.
std::string UrlDecode(std::string_view text, bool fromUtf8 = false);

// The text converted to UTF-8, then every byte outside "!" to "z" percent-encoded: the form a
// magnet link takes in the player address. Empty when the text is not valid GBK.
std::string LinkEncode(std::string_view text);

}  // namespace varnel
