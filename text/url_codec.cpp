#include "text/url_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "text/charset.h"

namespace varnel {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;
constexpr int kNotADigit = -2;

// The decoder's digit values, by byte; letters in either case.
constexpr std::array<int, 256> kDigitValues = [] {
    std::array<int, 256> values{};
    values.fill(kNotADigit);
    for (std::size_t i = 0; i < kHexDigits.size(); ++i) {
        values[static_cast<unsigned char>(kHexDigits[i])] = static_cast<int>(i);
        if (i >= 10) {
            values[static_cast<unsigned char>(kHexDigits[i] - 'A' + 'a')] = static_cast<int>(i);
        }
    }
    return values;
}();

bool IsUnreserved(unsigned char b) {
    return b == '-' || b == '.' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
           (b >= 'a' && b <= 'z');
}

bool PassesLinkEncoding(unsigned char b) {
    return b >= 0x21 && b <= 0x7A;
}

void AppendPercentSequence(unsigned char b, std::string& out) {
    out.push_back('%');
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0F]);
}

template <typename KeepsByte>
std::string PercentEncode(std::string_view bytes, KeepsByte keeps) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (keeps(b)) {
            out.push_back(c);
        } else {
            AppendPercentSequence(b, out);
        }
    }
    return out;
}

int DigitValueAt(std::string_view text, std::size_t pos) {
    return pos < text.size() ? kDigitValues[static_cast<unsigned char>(text[pos])] : kNotADigit;
}

// The caller's pause between two pieces of the work, when there is one.
class PieceBreak {
  public:
    explicit PieceBreak(const std::function<bool()>& pause) : pause_(pause) {}

    bool Active() const { return static_cast<bool>(pause_); }
    // False when the pause says stop.
    bool Take() const { return !pause_ || pause_(); }

  private:
    const std::function<bool()>& pause_;
};

// Decodes text[pos, pieceEnd) into `out`, a "%" there reading its digits past the piece's end,
// and moves `out` past what it wrote: never more than the piece's length, so that `out` may lie
// in the text's own storage at or before `pos`. Returns where the next piece starts.
std::size_t DecodePiece(std::string_view text, std::size_t pos, std::size_t pieceEnd, char*& out) {
    while (pos < pieceEnd) {
        const auto* found =
            static_cast<const char*>(std::memchr(text.data() + pos, '%', pieceEnd - pos));
        const std::size_t percent =
            found != nullptr ? static_cast<std::size_t>(found - text.data()) : pieceEnd;
        std::memmove(out, text.data() + pos, percent - pos);
        out += percent - pos;
        if (percent == pieceEnd) {
            return pieceEnd;
        }
        const int value = 16 * DigitValueAt(text, percent + 1) + DigitValueAt(text, percent + 2);
        const auto decoded = static_cast<unsigned char>(value);
        if (decoded != 0) {
            *out++ = static_cast<char>(decoded);
        }
        pos = percent + 3;
    }
    return pos;
}

// Decodes `text` into `out`, which may be the text's own first byte: the result is never longer
// than the text and never overtakes it. Returns the end of what was written; nullptr when the
// pause, taken between pieces, said stop.
char* PercentDecodeTo(std::string_view text, char* out, const PieceBreak& pause) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (pos > 0 && !pause.Take()) {
            return nullptr;
        }
        pos = DecodePiece(text, pos, std::min(text.size(), pos + kPieceBytes), out);
    }
    return out;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first place at or after `at` where the UTF-8 converter starts a character: a byte that is
// no continuation byte, or one after three (no character takes more than three after its lead).
std::size_t CharacterStart(std::string_view utf8, std::size_t at) {
    while (at < utf8.size() && IsContinuationByte(utf8[at]) &&
           !(at >= 3 && IsContinuationByte(utf8[at - 1]) && IsContinuationByte(utf8[at - 2]) &&
             IsContinuationByte(utf8[at - 3]))) {
        ++at;
    }
    return at;
}

// Utf8ToGbk in pieces that start where characters start, so that they come out as the whole
// would; none when the pause between them said stop.
std::optional<std::string> Utf8ToGbkInPieces(std::string_view utf8, const PieceBreak& pause) {
    if (!pause.Active()) {
        return Utf8ToGbk(utf8);
    }
    std::string gbk;
    gbk.reserve(utf8.size());  // a character takes no more GBK bytes than UTF-8 bytes
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t end = CharacterStart(utf8, std::min(utf8.size(), pos + kPieceBytes));
        gbk += Utf8ToGbk(utf8.substr(pos, end - pos));
        pos = end;
        if (pos < utf8.size() && !pause.Take()) {
            return std::nullopt;
        }
    }
    return gbk;
}

std::string PercentDecode(std::string_view text) {
    std::string out(text.size(), '\0');
    const std::function<bool()> none;
    const PieceBreak never(none);
    out.resize(static_cast<std::size_t>(PercentDecodeTo(text, out.data(), never) - out.data()));
    return out;
}

}  // namespace

std::string UrlEncode(std::string_view text, UrlEncoding encoding) {
    std::string_view content = UpToFirstZero(text);
    std::string utf8;
    if (encoding.asUtf8) {
        utf8 = GbkToUtf8(content);
        content = utf8;
    }
    const bool keepUnreserved = encoding.keepUnreserved;
    return PercentEncode(
        content, [keepUnreserved](unsigned char b) { return keepUnreserved && IsUnreserved(b); });
}

std::string UrlDecode(std::string_view text, UrlDecoding decoding) {
    std::string decoded = PercentDecode(UpToFirstZero(text));
    return decoding.fromUtf8 ? Utf8ToGbk(decoded) : decoded;
}

std::string UrlDecodeInPlace(std::string&& text, UrlDecoding decoding) {
    return *UrlDecodeInPlace(std::move(text), decoding, {});
}

std::optional<std::string> UrlDecodeInPlace(std::string&& text, UrlDecoding decoding,
                                            const std::function<bool()>& pause) {
    const PieceBreak pieces(pause);
    std::string decoded = std::move(text);
    decoded.resize(UpToFirstZero(decoded).size());
    char* end = PercentDecodeTo(decoded, decoded.data(), pieces);
    if (end == nullptr) {
        return std::nullopt;
    }
    decoded.resize(static_cast<std::size_t>(end - decoded.data()));
    if (!decoding.fromUtf8) {
        return decoded;
    }
    return Utf8ToGbkInPieces(decoded, pieces);
}

std::optional<std::string> UrlDecode(ByteBuffer&& bytes, UrlDecoding decoding,
                                     const std::function<bool()>& pause) {
    const PieceBreak pieces(pause);
    const std::string_view text =
        UpToFirstZero(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (pos > 0 && !pieces.Take()) {
            return std::nullopt;
        }
        const std::size_t end = std::min(text.size(), pos + kPieceBytes);
        const std::size_t written = decoded.size();
        decoded.resize(written + (end - pos));
        char* out = decoded.data() + written;
        pos = DecodePiece(text, pos, end, out);
        decoded.resize(static_cast<std::size_t>(out - decoded.data()));
    }
    ByteBuffer().swap(bytes);
    if (!decoding.fromUtf8) {
        return decoded;
    }
    return Utf8ToGbkInPieces(decoded, pieces);
}

std::string LinkEncode(std::string_view text) {
    // CP936 rather than GB2312: the narrower converter rejects every GBK character outside
    // GB2312, traditional characters among them, and would leave the address empty.
    ByteBuffer utf8 = ConvertEncoding(ToBytes(UpToFirstZero(text)), "CP936", "UTF-8");
    return PercentEncode(ToText(utf8), PassesLinkEncoding);
}

}  // namespace varnel
