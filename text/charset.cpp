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
#include <type_traits>
#include <utility>

#include "text/gbk_tables.h"  // written by the build

namespace varnel {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr char kDefaultCharacter = '?';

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

  private:
    struct Closer {
        void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
    };

    explicit Iconv(iconv_t cd) : handle_(cd) {}
    iconv_t Handle() const { return static_cast<iconv_t>(handle_.get()); }

    std::unique_ptr<void, Closer> handle_;
};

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

bool IsAscii(char c) {
    return Byte(c) < 0x80;
}
bool IsAscii(char16_t unit) {
    return unit < 0x80;
}

// Copies an ASCII run, widening or narrowing each unit; returns the end of what was written.
template <typename From, typename To>
To* CopyAscii(std::basic_string_view<From> ascii, To* out) {
    if constexpr (std::is_same_v<From, To>) {
        std::memcpy(out, ascii.data(), ascii.size() * sizeof(To));
        return out + ascii.size();
    } else {
        for (From unit : ascii) {
            *out++ = static_cast<To>(unit);
        }
        return out;
    }
}

// The ASCII run at `pos` of a byte text copied to `out` a word at a time, `pos` moved past it.
// The word that holds the run's end is written whole: the bytes after the run are written over
// next, and a conversion's room, at least a byte for every byte of input, always holds them.
char* CopyAsciiRun(std::string_view in, std::size_t& pos, std::size_t end, char* out) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    for (std::uint64_t word; pos + sizeof word <= end;) {
        std::memcpy(&word, in.data() + pos, sizeof word);
        std::memcpy(out, &word, sizeof word);
        if (const std::uint64_t high = word & kHighBits; high != 0) {
            const auto ascii = static_cast<std::size_t>((std::endian::native == std::endian::little
                                                             ? std::countr_zero(high)
                                                             : std::countl_zero(high)) /
                                                        8);
            pos += ascii;
            return out + ascii;
        }
        pos += sizeof word;
        out += sizeof word;
    }
    while (pos < end && IsAscii(in[pos])) {
        *out++ = in[pos++];
    }
    return out;
}

// Converts `in` from `pos` up to `end` (a character that starts before `end` is taken whole) and
// writes the result from `out`; returns the end of what was written. Runs of ASCII are copied as
// they are, every other character converted by `convertOne(rest, out)`, which writes it and
// returns the input units it took.
template <typename To, typename From, typename ConvertOne>
To* ConvertRange(std::basic_string_view<From> in, std::size_t& pos, std::size_t end, To* out,
                 ConvertOne& convertOne) {
    const std::basic_string_view<From> upToEnd = in.substr(0, end);
    while (pos < end) {
        if constexpr (std::is_same_v<From, char> && std::is_same_v<To, char>) {
            if (IsAscii(in[pos])) {
                out = CopyAsciiRun(in, pos, end, out);
                continue;
            }
        }
        if (IsAscii(in[pos])) {
            const std::size_t asciiEnd = SkipAscii(upToEnd, pos);
            out = CopyAscii(in.substr(pos, asciiEnd - pos), out);
            pos = asciiEnd;
        } else {
            pos += convertOne(in.substr(pos), out);
        }
    }
    return out;
}

// Past this much room for the longest result, a conversion writes its result piece by piece
// into room that is reserved, not written: a whole page then takes the memory of its result, not
// of the longest result it could have had (three times the page), every byte of which would be
// written and stay resident.
constexpr std::size_t kPiecewiseConversion = 64 * 1024;
// Up to this much room for the longest result, a conversion writes its result on the stack.
constexpr std::size_t kSmallConversion = 512;
constexpr std::size_t kPieceUnits = 16 * 1024;  // input units of one piece
constexpr std::size_t kLongestCharacter = 4;    // input units of one character, at most

// The shape of every code-page conversion; `capacity` is the longest result the input can give.
template <typename To, typename From, typename ConvertOne>
std::basic_string<To> ConvertCharacters(std::basic_string_view<From> in, std::size_t capacity,
                                        ConvertOne convertOne) {
    if (capacity <= kSmallConversion) {
        // Written on the stack and copied once: a short text is neither zero-filled first nor
        // shortened after.
        std::array<To, kSmallConversion> room;
        std::size_t pos = 0;
        const To* end = ConvertRange(in, pos, in.size(), room.data(), convertOne);
        return std::basic_string<To>(room.data(), static_cast<std::size_t>(end - room.data()));
    }
    std::basic_string<To> result;
    if (capacity <= kPiecewiseConversion) {
        result.resize(capacity);
        std::size_t pos = 0;
        To* out = ConvertRange(in, pos, in.size(), result.data(), convertOne);
        result.resize(static_cast<std::size_t>(out - result.data()));
        return result;
    }
    // Output units per input unit, at most.
    const std::size_t growth = (capacity + in.size() - 1) / in.size();
    result.reserve(capacity + kLongestCharacter * growth);
    std::size_t written = 0;
    for (std::size_t pos = 0; pos < in.size();) {
        const std::size_t end = std::min(in.size(), pos + kPieceUnits);
        result.resize(written + (end - pos + kLongestCharacter) * growth);
        To* const start = result.data() + written;
        written += static_cast<std::size_t>(ConvertRange(in, pos, end, start, convertOne) - start);
    }
    result.resize(written);
    return result;
}

// ---- GBK as glibc's CP936 converter defines it

bool IsGbkLead(unsigned b) {
    return b >= 0x81 && b <= 0xFE;
}
bool IsGbkTrail(unsigned b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

bool IsSurrogate(char16_t u) {
    return IsHighSurrogate(u) || IsLowSurrogate(u);
}

std::size_t Utf16CharLength(std::u16string_view units) {
    return units.size() >= 2 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]) ? 2 : 1;
}

// The tables of glibc's CP936 converter, written by the build (tools/make_gbk_tables.cpp) and
// mapped with the program: no character is asked of iconv at run time, and only the pages of a
// table that a text touches are read in.
class GbkTables {
  public:
    // The character of a lead and trail byte pair; nothing where CP936 has none.
    static std::optional<char16_t> Decode(unsigned lead, unsigned trail) {
        return Present(gbk_tables::kPairs[(lead - 0x81) * kTrailSpan + (trail - 0x40)]);
    }
    // The character of a single byte of 0x80 or more.
    static std::optional<char16_t> Decode(unsigned single) {
        return Present(gbk_tables::kSingles[single - 0x80]);
    }
    // The GBK form of a BMP character: a single byte, or lead << 8 | trail; 0 where GBK lacks it.
    static std::uint16_t Encode(char16_t unit) { return gbk_tables::kEncoded[unit]; }

  private:
    static constexpr std::size_t kTrailSpan = 0xFE - 0x40 + 1;

    static std::optional<char16_t> Present(char16_t unit) {
        return unit != 0 ? std::optional(unit) : std::nullopt;
    }
};

struct GbkCharacter {
    char16_t unit;
    std::size_t length;
};

// The character that starts `bytes`. A broken one becomes U+FFFD: a lead byte with a trail
// byte of 0x80 or more is replaced as a pair, a lead byte followed by an ASCII byte alone, so a
// quote or a letter after it survives.
GbkCharacter DecodeGbk(std::string_view bytes) {
    const unsigned lead = Byte(bytes[0]);
    const unsigned trail = bytes.size() >= 2 ? Byte(bytes[1]) : 0;
    if (IsGbkLead(lead) && IsGbkTrail(trail)) {
        if (std::optional<char16_t> unit = GbkTables::Decode(lead, trail)) {
            return {*unit, 2};
        }
        return {kReplacementCharacter, trail < 0x80 ? 1u : 2u};
    }
    return {GbkTables::Decode(lead).value_or(kReplacementCharacter), 1};
}

char* PutGbk(std::uint16_t code, char* out) {
    if (code == 0) {
        *out++ = kDefaultCharacter;
    } else if (code < 0x100) {
        *out++ = static_cast<char>(code);
    } else {
        *out++ = static_cast<char>(code >> 8);
        *out++ = static_cast<char>(code & 0xFF);
    }
    return out;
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
    // The common case first: a well-formed three-byte character, Chinese among them.
    if (bytes.size() >= 3 && lead >= 0xE1 && lead != 0xED && lead <= 0xEF &&
        (Byte(bytes[1]) & 0xC0) == 0x80 && (Byte(bytes[2]) & 0xC0) == 0x80) {
        return {(lead & 0x0Fu) << 12 | (Byte(bytes[1]) & 0x3Fu) << 6 | (Byte(bytes[2]) & 0x3Fu), 3};
    }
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

char16_t* PutUtf16(char32_t codePoint, char16_t* out) {
    if (codePoint < 0x10000) {
        *out++ = static_cast<char16_t>(codePoint);
        return out;
    }
    codePoint -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    return out;
}

char* PutUtf8(char32_t codePoint, char* out) {
    auto put = [&out](char32_t value) { *out++ = static_cast<char>(value); };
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
    return out;
}

struct Utf16Sequence {
    char32_t codePoint;  // U+FFFD for a lone surrogate
    std::size_t length;
};

Utf16Sequence DecodeUtf16(std::u16string_view units) {
    if (Utf16CharLength(units) == 2) {
        return {0x10000 + ((char32_t{units[0]} - 0xD800) << 10) + (units[1] - 0xDC00u), 2};
    }
    return {IsSurrogate(units[0]) ? char32_t{kReplacementCharacter} : char32_t{units[0]}, 1};
}

// The GBK form of a code point; 0 for one outside the BMP, which GBK never has.
std::uint16_t EncodeGbk(char32_t codePoint) {
    return codePoint < 0x10000 ? GbkTables::Encode(static_cast<char16_t>(codePoint)) : 0;
}

// UTF-8 straight to GBK and back, without a UTF-16 text in between: the same result as the
// way through UTF-16, in one pass over a whole page. A character never takes more GBK bytes
// than UTF-8 bytes, nor more than three UTF-8 bytes for one GBK byte.
std::string Utf8ToGbkBytes(std::string_view utf8) {
    return ConvertCharacters<char>(utf8, utf8.size(), [](std::string_view rest, char*& out) {
        const Utf8Sequence sequence = DecodeUtf8(rest);
        out = PutGbk(EncodeGbk(sequence.codePoint), out);
        return sequence.length;
    });
}

// The UTF-8 bytes of every GBK byte pair that is a character, kept by the pair's two bytes: a
// page's Chinese text then converts at a lookup and a copy a character.
class GbkPairsInUtf8 {
  public:
    // Three bytes of UTF-8 and their count in the fourth; nothing for a pair that is no
    // character, or bytes that are no pair. `lead` is 0x80 or more.
    static const char* Find(unsigned lead, unsigned trail) {
        const char* entry = reinterpret_cast<const char*>(gbk_tables::kPairsInUtf8) +
                            4 * ((lead - 0x80) << 8 | trail);
        return entry[3] != 0 ? entry : nullptr;
    }
};

// One GBK character as UTF-8. A pair writes four bytes, the last past the character, which
// the room of three bytes a GBK byte always holds.
struct GbkCharacterToUtf8 {
    std::size_t operator()(std::string_view rest, char*& out) const {
        if (rest.size() >= 2) {
            if (const char* utf8 = GbkPairsInUtf8::Find(Byte(rest[0]), Byte(rest[1]))) {
                std::memcpy(out, utf8, 4);
                out += utf8[3];
                return 2;
            }
        }
        const GbkCharacter character = DecodeGbk(rest);
        out = PutUtf8(character.unit, out);
        return character.length;
    }
};

std::string GbkToUtf8Bytes(std::string_view gbk) {
    return ConvertCharacters<char>(gbk, Utf8RoomForGbk(gbk.size()), GbkCharacterToUtf8{});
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
    return ConvertCharacters<char16_t>(gbk, gbk.size(), [](std::string_view rest, char16_t*& out) {
        const GbkCharacter character = DecodeGbk(rest);
        *out++ = character.unit;
        return character.length;
    });
}

std::string Utf16ToGbk(std::u16string_view utf16) {
    return ConvertCharacters<char>(utf16, 2 * utf16.size(),
                                   [](std::u16string_view rest, char*& out) {
                                       const Utf16Sequence sequence = DecodeUtf16(rest);
                                       out = PutGbk(EncodeGbk(sequence.codePoint), out);
                                       return sequence.length;
                                   });
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    return ConvertCharacters<char16_t>(utf8, utf8.size(),
                                       [](std::string_view rest, char16_t*& out) {
                                           const Utf8Sequence sequence = DecodeUtf8(rest);
                                           out = PutUtf16(sequence.codePoint, out);
                                           return sequence.length;
                                       });
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    return ConvertCharacters<char>(utf16, 3 * utf16.size(),
                                   [](std::u16string_view rest, char*& out) {
                                       const Utf16Sequence sequence = DecodeUtf16(rest);
                                       out = PutUtf8(sequence.codePoint, out);
                                       return sequence.length;
                                   });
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
    return GbkToUtf8Bytes(UpToFirstZero(text));
}

std::size_t GbkToUtf8Into(std::string_view gbk, char* room) {
    std::size_t pos = 0;
    return GbkToUtf8Into(gbk, pos, gbk.size(), room);
}

std::size_t GbkToUtf8Into(std::string_view gbk, std::size_t& pos, std::size_t end, char* room) {
    GbkCharacterToUtf8 convertOne;
    return static_cast<std::size_t>(ConvertRange(gbk, pos, end, room, convertOne) - room);
}

std::string Utf8ToGbk(std::string_view text) {
    return Utf8ToGbkBytes(UpToFirstZero(text));
}

ByteBuffer Utf8BytesToWide(const ByteBuffer& bytes) {
    return ToUtf16LeBytes(Utf8ToUtf16(AsText(bytes)));
}

ByteBuffer Utf8BytesToGbk(const ByteBuffer& bytes) {
    // Combining marks (U+0300 to U+036F) start with 0xCC or 0xCD in UTF-8.
    const bool mayHaveMarks = std::any_of(bytes.begin(), bytes.end(),
                                          [](std::uint8_t b) { return b == 0xCC || b == 0xCD; });
    if (!mayHaveMarks) {
        return ToBytes(Utf8ToGbkBytes(AsText(bytes)));
    }
    return ToBytes(Utf16ToGbk(ComposeForGbk(Utf8ToUtf16(AsText(bytes)))));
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
