// Writes the tables of the code-page route (text/charset.cpp) as C++ source: every GBK byte pair
// and single byte as glibc's "CP936" converter decodes it, every BMP character as it encodes it,
// and the UTF-8 form of every pair. Run by the build; the program then maps the tables with its
// code instead of asking iconv for some 90,000 characters when it starts.
//
//   make_gbk_tables OUTPUT

#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kGbkName = "CP936";
constexpr const char* kUtf16Name =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr unsigned kTrailSpan = 0xFE - 0x40 + 1;

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle Open(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) {
        std::fprintf(stderr, "make_gbk_tables: iconv has no converter from %s to %s\n", from, to);
        std::exit(1);
    }
    return IconvHandle(cd);
}

// One character through iconv: its converted bytes, or nothing when the converter rejects it or
// finds it incomplete.
std::optional<std::string> ConvertOne(const IconvHandle& handle, std::string_view in) {
    auto cd = static_cast<iconv_t>(handle.get());
    char buffer[8];
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(outPtr - buffer));
}

bool IsGbkTrail(unsigned b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

bool IsSurrogate(unsigned u) {
    return u >= 0xD800 && u <= 0xDFFF;
}

// The one BMP character iconv makes of `gbk`; 0 (no character) for anything else.
unsigned DecodeOne(const IconvHandle& cd, std::string_view gbk) {
    const std::optional<std::string> unit = ConvertOne(cd, gbk);
    if (!unit || unit->size() != sizeof(char16_t)) {
        return 0;
    }
    char16_t value = 0;
    std::memcpy(&value, unit->data(), sizeof value);
    return IsSurrogate(value) ? 0 : value;
}

std::string Utf8Of(unsigned unit) {
    std::string out;
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

struct Tables {
    std::vector<unsigned> pairs = std::vector<unsigned>((0xFE - 0x81 + 1) * kTrailSpan);
    std::vector<unsigned> singles = std::vector<unsigned>(0x80);
    std::vector<unsigned> encoded = std::vector<unsigned>(0x10000);
};

Tables ReadConverters() {
    Tables tables;
    const IconvHandle decoder = Open(kUtf16Name, kGbkName);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (IsGbkTrail(trail)) {
                const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
                tables.pairs[(lead - 0x81) * kTrailSpan + (trail - 0x40)] =
                    DecodeOne(decoder, {pair, 2});
            }
        }
    }
    for (unsigned single = 0x80; single <= 0xFF; ++single) {
        const char byte = static_cast<char>(single);
        tables.singles[single - 0x80] = DecodeOne(decoder, {&byte, 1});
    }
    const IconvHandle encoder = Open(kGbkName, kUtf16Name);
    for (unsigned code = 0x80; code <= 0xFFFF; ++code) {
        if (IsSurrogate(code)) {
            continue;
        }
        const auto unit = static_cast<char16_t>(code);
        const std::optional<std::string> gbk =
            ConvertOne(encoder, {reinterpret_cast<const char*>(&unit), sizeof unit});
        if (gbk && (gbk->size() == 1 || gbk->size() == 2)) {
            const unsigned first = static_cast<unsigned char>(gbk->front());
            tables.encoded[code] =
                gbk->size() == 1 ? first : first << 8 | static_cast<unsigned char>(gbk->back());
        }
    }
    return tables;
}

void WriteNumbers(std::ostream& out, const char* type, const char* name,
                  const std::vector<unsigned>& values) {
    out << "inline constexpr " << type << ' ' << name << '[' << values.size() << "] = {";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out << (i % 16 == 0 ? "\n" : "");
        if (values[i] == 0) {
            out << "0,";
        } else {
            out << "0x" << std::hex << values[i] << std::dec << ',';
        }
    }
    out << "\n};\n";
}

// The UTF-8 bytes of every pair that is a character, by (lead - 0x80) << 8 | trail: three bytes
// and their count in the fourth, four zeros for a pair that is no character. Numbers, not a
// string: a string literal this long is more than compilers are bound to take.
void WritePairsInUtf8(std::ostream& out, const Tables& tables) {
    constexpr std::size_t kEntries = 0x80 * 0x100;
    std::vector<unsigned> bytes;
    bytes.reserve(kEntries * 4);
    for (unsigned index = 0; index < kEntries; ++index) {
        const unsigned lead = 0x80 + (index >> 8);
        const unsigned trail = index & 0xFF;
        std::array<unsigned, 4> entry{};
        if (lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE) {
            if (const unsigned unit = tables.pairs[(lead - 0x81) * kTrailSpan + (trail - 0x40)]) {
                const std::string utf8 = Utf8Of(unit);
                for (std::size_t i = 0; i < utf8.size(); ++i) {
                    entry[i] = static_cast<unsigned char>(utf8[i]);
                }
                entry[3] = static_cast<unsigned>(utf8.size());
            }
        }
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    WriteNumbers(out, "unsigned char", "kPairsInUtf8", bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_gbk_tables OUTPUT\n");
        return 2;
    }
    const Tables tables = ReadConverters();
    std::ostringstream text;
    text << "// Generated by tools/make_gbk_tables.cpp from iconv's CP936 converter.\n"
            "#pragma once\n#include <cstdint>\nnamespace varnel::gbk_tables {\n"
            "// The character of each lead and trail byte pair, by (lead - 0x81) * "
         << kTrailSpan << " + (trail - 0x40); 0: no character.\n";
    WriteNumbers(text, "char16_t", "kPairs", tables.pairs);
    text << "// The character of each single byte from 0x80; 0: no character.\n";
    WriteNumbers(text, "char16_t", "kSingles", tables.singles);
    text << "// The GBK form of each BMP character: a byte, or lead << 8 | trail; 0: none.\n";
    WriteNumbers(text, "std::uint16_t", "kEncoded", tables.encoded);
    WritePairsInUtf8(text, tables);
    text << "}  // namespace varnel::gbk_tables\n";
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "make_gbk_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
