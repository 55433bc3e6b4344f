#include "text/charset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace varnel {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr char kDefaultCharacter = '?';
constexpr const char* kGbkName = "CP936";
constexpr const char* kUtf16Name =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

unsigned Byte(char c) {
    return static_cast<unsigned char>(c);
}

// An iconv conversion descriptor, closed when the object goes.
class Iconv {
  public:
    static std::optional<Iconv> Open(const char* to, const char* from) {
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) {
            return std::nullopt;
        }
        return Iconv(cd);
    }

    // One call of iconv; moves the pointers past what it converted. 0, or the errno it stopped on.
    int Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        char* inPtr = const_cast<char*>(in);
        std::size_t result = iconv(Handle(), &inPtr, &inLeft, &out, &outLeft);
        in = inPtr;
        return result == static_cast<std::size_t>(-1) ? errno : 0;
    }

    // Writes the sequence that returns a stateful encoding to its initial state.
    int Flush(char*& out, std::size_t& outLeft) {
        std::size_t result = iconv(Handle(), nullptr, nullptr, &out, &outLeft);
        return result == static_cast<std::size_t>(-1) ? errno : 0;
    }

    void Reset() { iconv(Handle(), nullptr, nullptr, nullptr, nullptr); }

  private:
    struct Closer {
        void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
    };

    explicit Iconv(iconv_t cd) : handle_(cd) {}
    iconv_t Handle() const { return static_cast<iconv_t>(handle_.get()); }

    std::unique_ptr<void, Closer> handle_;
};

// The code-page route keeps one descriptor per direction and thread: opening one per call would
// cost more than converting a short text. Absent only when the C library lacks CP936.
Iconv* GbkDecoder() {
    thread_local std::optional<Iconv> cd = Iconv::Open(kUtf16Name, kGbkName);
    return cd ? &*cd : nullptr;
}

Iconv* GbkEncoder() {
    thread_local std::optional<Iconv> cd = Iconv::Open(kGbkName, kUtf16Name);
    return cd ? &*cd : nullptr;
}

// ---- ASCII runs, copied without a converter

std::size_t SkipAscii(std::string_view text, std::size_t pos) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    for (std::uint64_t word; pos + sizeof word <= text.size(); pos += sizeof word) {
        std::memcpy(&word, text.data() + pos, sizeof word);
        if ((word & kHighBits) != 0) {
            break;
        }
    }
    while (pos < text.size() && Byte(text[pos]) < 0x80) {
        ++pos;
    }
    return pos;
}

std::size_t SkipAscii(std::u16string_view text, std::size_t pos) {
    constexpr std::uint64_t kNonAsciiBits = 0xFF80FF80FF80FF80ULL;
    for (std::uint64_t word; pos + 4 <= text.size(); pos += 4) {
        std::memcpy(&word, text.data() + pos, sizeof word);
        if ((word & kNonAsciiBits) != 0) {
            break;
        }
    }
    while (pos < text.size() && text[pos] < 0x80) {
        ++pos;
    }
    return pos;
}

void AppendWidened(std::string_view ascii, std::u16string& out) {
    std::size_t start = out.size();
    out.resize(start + ascii.size());
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        out[start + i] = static_cast<char16_t>(ascii[i]);
    }
}

void AppendNarrowed(std::u16string_view ascii, std::string& out) {
    std::size_t start = out.size();
    out.resize(start + ascii.size());
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        out[start + i] = static_cast<char>(ascii[i]);
    }
}

// ---- GBK through iconv, one replacement per character that stops the converter

bool IsGbkLead(unsigned b) {
    return b >= 0x81 && b <= 0xFE;
}
bool IsGbkTrail(unsigned b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

// Bytes of the character that starts `bytes`: a lead byte takes a following trail byte along;
// anything else (a lone lead, 0x80, 0xFF) stands alone, so a quote or an angle bracket after a
// broken lead byte survives.
std::size_t GbkCharLength(std::string_view bytes) {
    return bytes.size() >= 2 && IsGbkLead(Byte(bytes[0])) && IsGbkTrail(Byte(bytes[1])) ? 2 : 1;
}

std::size_t EndOfNonAsciiRun(std::string_view gbk, std::size_t pos) {
    while (pos < gbk.size() && Byte(gbk[pos]) >= 0x80) {
        pos += GbkCharLength(gbk.substr(pos));
    }
    return pos;
}

std::size_t EndOfNonAsciiRun(std::u16string_view utf16, std::size_t pos) {
    while (pos < utf16.size() && utf16[pos] >= 0x80) {
        ++pos;
    }
    return pos;
}

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

std::size_t Utf16CharLength(std::u16string_view units) {
    return units.size() >= 2 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]) ? 2 : 1;
}

// Every byte of `run` gives at most one unit, so the output never runs out of room.
void DecodeGbkRun(std::string_view run, std::u16string& out) {
    Iconv* cd = GbkDecoder();
    std::size_t start = out.size();
    out.resize(start + run.size());
    char* const base = reinterpret_cast<char*>(out.data() + start);
    char* outPtr = base;
    std::size_t outLeft = run.size() * sizeof(char16_t);
    const char* in = run.data();
    std::size_t inLeft = run.size();
    while (inLeft > 0) {
        if (cd != nullptr && cd->Convert(in, inLeft, outPtr, outLeft) == 0) {
            break;
        }
        std::memcpy(outPtr, &kReplacementCharacter, sizeof(char16_t));
        outPtr += sizeof(char16_t);
        outLeft -= sizeof(char16_t);
        std::size_t skip = GbkCharLength({in, inLeft});
        in += skip;
        inLeft -= skip;
        if (cd != nullptr) {
            cd->Reset();
        }
    }
    out.resize(start + static_cast<std::size_t>(outPtr - base) / sizeof(char16_t));
}

// Every unit of `run` gives at most two bytes.
void EncodeGbkRun(std::u16string_view run, std::string& out) {
    Iconv* cd = GbkEncoder();
    std::size_t start = out.size();
    out.resize(start + 2 * run.size());
    char* const base = out.data() + start;
    char* outPtr = base;
    std::size_t outLeft = 2 * run.size();
    const char* in = reinterpret_cast<const char*>(run.data());
    std::size_t inLeft = run.size() * sizeof(char16_t);
    while (inLeft > 0) {
        if (cd != nullptr && cd->Convert(in, inLeft, outPtr, outLeft) == 0) {
            break;
        }
        *outPtr++ = kDefaultCharacter;
        --outLeft;
        std::u16string_view rest(reinterpret_cast<const char16_t*>(in), inLeft / sizeof(char16_t));
        std::size_t skip = Utf16CharLength(rest) * sizeof(char16_t);
        in += skip;
        inLeft -= skip;
        if (cd != nullptr) {
            cd->Reset();
        }
    }
    out.resize(start + static_cast<std::size_t>(outPtr - base));
}

// ---- UTF-8, decoded and encoded here

struct Utf8Sequence {
    char32_t codePoint;  // U+FFFD for an invalid sequence
    std::size_t length;  // bytes consumed: the whole sequence, or its maximal valid subpart
};

// The well-formed sequences of the Unicode standard (table 3-7); an ill-formed one is replaced
// as a whole maximal subpart, at least its first byte.
Utf8Sequence DecodeUtf8(std::string_view bytes) {
    const unsigned lead = Byte(bytes[0]);
    std::size_t trailCount = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailCount = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailCount = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailCount = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {kReplacementCharacter, 1};
    }
    char32_t codePoint = lead & (0x3Fu >> trailCount);
    std::size_t length = 1;
    for (std::size_t i = 0; i < trailCount; ++i, ++length) {
        if (length >= bytes.size() || Byte(bytes[length]) < low || Byte(bytes[length]) > high) {
            return {kReplacementCharacter, length};
        }
        codePoint = (codePoint << 6) | (Byte(bytes[length]) & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {codePoint, length};
}

void AppendCodePoint(char32_t codePoint, std::u16string& out) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void AppendUtf8(char32_t codePoint, std::string& out) {
    auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

// ---- composition of a base character and a combining mark, for GBK output

struct Composition {
    char16_t base;
    char16_t mark;
    char16_t composed;
};

// The canonical compositions of one base and one combining mark whose result GBK has.
constexpr auto kGbkCompositions = std::to_array<Composition>({
    {u'<', 0x0338, 0x226E},   {u'=', 0x0338, 0x2260},   {u'>', 0x0338, 0x226F},
    {u'a', 0x0300, 0x00E0},   {u'a', 0x0301, 0x00E1},   {u'a', 0x0304, 0x0101},
    {u'a', 0x030C, 0x01CE},   {u'e', 0x0300, 0x00E8},   {u'e', 0x0301, 0x00E9},
    {u'e', 0x0302, 0x00EA},   {u'e', 0x0304, 0x0113},   {u'e', 0x030C, 0x011B},
    {u'i', 0x0300, 0x00EC},   {u'i', 0x0301, 0x00ED},   {u'i', 0x0304, 0x012B},
    {u'i', 0x030C, 0x01D0},   {u'n', 0x0301, 0x0144},   {u'n', 0x030C, 0x0148},
    {u'o', 0x0300, 0x00F2},   {u'o', 0x0301, 0x00F3},   {u'o', 0x0304, 0x014D},
    {u'o', 0x030C, 0x01D2},   {u'u', 0x0300, 0x00F9},   {u'u', 0x0301, 0x00FA},
    {u'u', 0x0304, 0x016B},   {u'u', 0x0308, 0x00FC},   {u'u', 0x030C, 0x01D4},
    {0x00FC, 0x0300, 0x01DC}, {0x00FC, 0x0301, 0x01D8}, {0x00FC, 0x0304, 0x01D6},
    {0x00FC, 0x030C, 0x01DA}, {0x0415, 0x0308, 0x0401}, {0x0418, 0x0306, 0x0419},
    {0x0435, 0x0308, 0x0451}, {0x0438, 0x0306, 0x0439},
});

static_assert(std::is_sorted(kGbkCompositions.begin(), kGbkCompositions.end(),
                             [](const Composition& a, const Composition& b) {
                                 return std::pair(a.base, a.mark) < std::pair(b.base, b.mark);
                             }));

bool IsCombiningMark(char16_t u) {
    return u >= 0x0300 && u <= 0x036F;
}

std::optional<char16_t> Compose(char16_t base, char16_t mark) {
    auto key = [](const Composition& c) { return std::pair(c.base, c.mark); };
    auto found = std::lower_bound(
        kGbkCompositions.begin(), kGbkCompositions.end(), std::pair(base, mark),
        [&key](const Composition& c, const auto& wanted) { return key(c) < wanted; });
    if (found == kGbkCompositions.end() || key(*found) != std::pair(base, mark)) {
        return std::nullopt;
    }
    return found->composed;
}

// ---- the code pages by number

std::optional<std::u16string> DecodeCodePage(std::string_view text, int codePage) {
    switch (codePage) {
        case kCodePageAnsi:
        case kCodePageGbk:
            return GbkToUtf16(text);
        case kCodePageUtf8:
            return Utf8ToUtf16(text);
        default:
            return std::nullopt;
    }
}

std::string EncodeCodePage(std::u16string_view text, int codePage) {
    switch (codePage) {
        case kCodePageAnsi:
        case kCodePageGbk:
            return Utf16ToGbk(text);
        case kCodePageUtf8:
            return Utf16ToUtf8(text);
        default:
            return {};
    }
}

ByteBuffer ToUtf16LeBytes(std::u16string_view units) {
    ByteBuffer bytes(units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    return bytes;
}

// The units of a UTF-16LE buffer up to its first zero unit; an odd last byte is no unit.
std::u16string FromUtf16LeBytes(const ByteBuffer& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    return units;
}

std::string_view AsText(const ByteBuffer& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::u16string GbkToUtf16(std::string_view gbk) {
    std::u16string out;
    out.reserve(gbk.size());
    for (std::size_t pos = 0; pos < gbk.size();) {
        std::size_t asciiEnd = SkipAscii(gbk, pos);
        AppendWidened(gbk.substr(pos, asciiEnd - pos), out);
        std::size_t runEnd = EndOfNonAsciiRun(gbk, asciiEnd);
        DecodeGbkRun(gbk.substr(asciiEnd, runEnd - asciiEnd), out);
        pos = runEnd;
    }
    return out;
}

std::string Utf16ToGbk(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t pos = 0; pos < utf16.size();) {
        std::size_t asciiEnd = SkipAscii(utf16, pos);
        AppendNarrowed(utf16.substr(pos, asciiEnd - pos), out);
        std::size_t runEnd = EndOfNonAsciiRun(utf16, asciiEnd);
        EncodeGbkRun(utf16.substr(asciiEnd, runEnd - asciiEnd), out);
        pos = runEnd;
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t asciiEnd = SkipAscii(utf8, pos);
        AppendWidened(utf8.substr(pos, asciiEnd - pos), out);
        pos = asciiEnd;
        if (pos < utf8.size()) {
            Utf8Sequence sequence = DecodeUtf8(utf8.substr(pos));
            AppendCodePoint(sequence.codePoint, out);
            pos += sequence.length;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t pos = 0; pos < utf16.size();) {
        std::size_t asciiEnd = SkipAscii(utf16, pos);
        AppendNarrowed(utf16.substr(pos, asciiEnd - pos), out);
        pos = asciiEnd;
        if (pos < utf16.size()) {
            std::size_t length = Utf16CharLength(utf16.substr(pos));
            char32_t codePoint = utf16[pos];
            if (length == 2) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (utf16[pos + 1] - 0xDC00);
            } else if (IsHighSurrogate(utf16[pos]) || IsLowSurrogate(utf16[pos])) {
                codePoint = kReplacementCharacter;
            }
            AppendUtf8(codePoint, out);
            pos += length;
        }
    }
    return out;
}

std::u16string ComposeForGbk(std::u16string_view utf16) {
    std::u16string out;
    out.reserve(utf16.size());
    for (char16_t unit : utf16) {
        std::optional<char16_t> composed;
        if (IsCombiningMark(unit) && !out.empty()) {
            composed = Compose(out.back(), unit);
        }
        if (composed) {
            out.back() = *composed;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

ByteBuffer TextToWide(std::string_view text, int codePage) {
    std::string_view content = UpToFirstZero(text);
    if (content.empty()) {
        return {};
    }
    std::optional<std::u16string> units = DecodeCodePage(content, codePage);
    if (!units) {
        return {};
    }
    units->push_back(u'\0');
    return ToUtf16LeBytes(*units);
}

std::string WideToText(const ByteBuffer& wide, int codePage) {
    return EncodeCodePage(FromUtf16LeBytes(wide), codePage);
}

std::string GbkToUtf8(std::string_view text) {
    return Utf16ToUtf8(GbkToUtf16(UpToFirstZero(text)));
}

std::string Utf8ToGbk(std::string_view text) {
    return Utf16ToGbk(Utf8ToUtf16(UpToFirstZero(text)));
}

ByteBuffer Utf8BytesToWide(const ByteBuffer& bytes) {
    return ToUtf16LeBytes(Utf8ToUtf16(AsText(bytes)));
}

ByteBuffer Utf8BytesToGbk(const ByteBuffer& bytes) {
    std::u16string units = Utf8ToUtf16(AsText(bytes));
    if (std::any_of(units.begin(), units.end(), IsCombiningMark)) {
        units = ComposeForGbk(units);
    }
    return ToBytes(Utf16ToGbk(units));
}

ByteBuffer ConvertEncoding(const ByteBuffer& bytes, const std::string& from,
                           const std::string& to) {
    constexpr int kMaxConversionCalls = 12;
    if (bytes.empty()) {
        return {};
    }
    std::optional<Iconv> cd = Iconv::Open(to.c_str(), from.c_str());
    if (!cd) {
        return {};
    }
    const std::size_t growth = bytes.size() / 2 + 128;
    ByteBuffer out(bytes.size());
    std::size_t used = 0;
    const char* in = reinterpret_cast<const char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    bool converted = false;
    for (int call = 0; call < kMaxConversionCalls && !converted; ++call) {
        char* outPtr = reinterpret_cast<char*>(out.data()) + used;
        std::size_t outLeft = out.size() - used;
        int error = cd->Convert(in, inLeft, outPtr, outLeft);
        used = out.size() - outLeft;
        if (error != 0 && error != E2BIG) {
            return {};
        }
        converted = error == 0;
        if (!converted) {
            out.resize(out.size() + growth);
        }
    }
    if (!converted) {
        return {};
    }
    // A stateful encoding ends with its return to the initial state; a few bytes at most.
    out.resize(used + 16);
    char* outPtr = reinterpret_cast<char*>(out.data()) + used;
    std::size_t outLeft = out.size() - used;
    if (cd->Flush(outPtr, outLeft) != 0) {
        return {};
    }
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace varnel
