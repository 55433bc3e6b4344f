#pragma once

// Percent-encoding of texts for addresses, and its inverse. Texts are GBK and read up to their
// first zero byte; nothing here fails: a conversion that cannot be done gives an empty text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/byte_buffer.h"

namespace varnel {

// How UrlEncode writes a text; the search asks for {.asUtf8 = true}.
struct UrlEncoding {
    bool keepUnreserved = false;  // "-", ".", digits and ASCII letters stay as they are
    bool asUtf8 = false;          // the bytes encoded are those of the text in UTF-8
};

// Every byte as "%" and two upper-case hex digits, except what `encoding` keeps.
std::string UrlEncode(std::string_view text, UrlEncoding encoding = {});

// How UrlDecode reads a text; the search asks for {.fromUtf8 = true}.
struct UrlDecoding {
    bool fromUtf8 = false;  // the decoded bytes are UTF-8, converted to GBK
};

// Each "%" and the two bytes after it become one byte (16 * high + low, modulo 256, where a
// byte that is no hex digit or lies past the end counts as -2); a zero byte is dropped. Other
// bytes are copied. Then the conversion that `decoding` asks for.
std::string UrlDecode(std::string_view text, UrlDecoding decoding = {});
// The same, percent-decoded in the text's own storage, which is released before the result
// returns: a large page is then held twice at most, not three times.
std::string UrlDecodeInPlace(std::string&& text, UrlDecoding decoding = {});
// The same for a caller whose thread has windows to keep live: it takes `pause` between pieces
// of the text, a quarter of a megabyte each. None when a pause answered false: the decoding ended
// there.
std::optional<std::string> UrlDecodeInPlace(std::string&& text, UrlDecoding decoding,
                                            const std::function<bool()>& pause);
// The same for a body as it came: the bytes up to the first zero byte are decoded and released
// before the conversion, so that a large page is held twice at most.
std::optional<std::string> UrlDecode(ByteBuffer&& bytes, UrlDecoding decoding,
                                     const std::function<bool()>& pause);

// The text converted to UTF-8, then every byte outside "!" to "z" percent-encoded: the form a
// magnet link takes in the player address. Empty when the text is not valid GBK.
std::string LinkEncode(std::string_view text);

}  // namespace varnel
