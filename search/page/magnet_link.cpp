/*
 * Rewrites a magnet link taken from a web page into an ASCII URI. MagnetUriOf converts the link,
 * checks its scheme and looks through the whole of it once to learn how its parameters are
 * separated, because a bare "&" cannot be judged on its own. It then walks the text from front to
 * back: AppendNext writes what the next piece stands for and returns how many bytes to step over.
 * The helpers share no state; they append to the string they are given or return a value.
 */
#include "search/page/magnet_link.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "text/ascii.h"
#include "text/charset.h"

namespace varnel {
namespace {

constexpr std::string_view kMagnetScheme = "magnet:";

bool StartsWithScheme(std::string_view text) {
    // Keeps std::equal, which is given no end for the text, from reading past a short one.
    if (text.size() < kMagnetScheme.size()) {
        return false;
    }
    return std::equal(kMagnetScheme.begin(), kMagnetScheme.end(), text.begin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
    });
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that IsHexDigit accepts; 'F' gives 'F' - 'A' + 10 = 15.
int HexValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    return (c >= 'a' && c <= 'f' ? c - 'a' : c - 'A') + 10;
}

// The characters a URI's query holds raw (RFC 3986 unreserved, sub-delims, ":", "@", "/", "?").
// "&" and "%" have rules of their own.
bool StaysRaw(char c) {
    constexpr std::string_view kMarks = "-._~!$'()*+,;=:@/?";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) ||
           kMarks.find(c) != std::string_view::npos;
}

// The byte is unsigned because a negative char would make a wrong index after the shift. 0xE6
// splits into 14 and 6 and gives "%E6".
void AppendEscaped(std::string& uri, unsigned char byte) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    uri += '%';
    uri += kHex[byte >> 4];
    uri += kHex[byte & 0x0F];
}

// Expects a Unicode scalar value, which is what both entity readers return. U+00A0 takes the
// two-byte form: 0xC0 | 2 and 0x80 | 0x20, the bytes C2 A0.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

struct Entity {
    char32_t character;
    std::size_t length;  // from "&" to ";" inclusive
};

// Names match in this exact case only; for another name the "&" counts as a bare one and the
// letters after it as data.
std::optional<char32_t> NamedEntity(std::string_view name) {
    struct Named {
        std::string_view name;
        char32_t character;
    };
    constexpr std::array<Named, 6> kNamed{{{"amp", U'&'},
                                           {"lt", U'<'},
                                           {"gt", U'>'},
                                           {"quot", U'"'},
                                           {"apos", U'\''},
                                           {"nbsp", U'\u00A0'}}};
    for (const Named& named : kNamed) {
        if (named.name == name) {
            return named.character;
        }
    }
    return std::nullopt;
}

// "#38" or "#x26": a Unicode scalar value other than 0.
std::optional<char32_t> NumericEntity(std::string_view body) {
    body.remove_prefix(1);
    const bool hex = !body.empty() && (body.front() == 'x' || body.front() == 'X');
    if (hex) {
        body.remove_prefix(1);
    }
    // Eight digits bound the value: in hexadecimal it is at most 0xFFFFFFFF, which still fits 32
    // bits, so the range test below sees the true number. "#" or "#x" without digits ends here
    // too.
    if (body.empty() || body.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : body) {
        if (hex ? !IsHexDigit(c) : !IsDigit(c)) {
            return std::nullopt;
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(hex ? HexValue(c) : c - '0');
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return static_cast<char32_t>(value);
}

// The entity that starts at text[0] ("&"), ended by ";"; nothing for a bare "&".
std::optional<Entity> EntityAt(std::string_view text) {
    // Enough for the longest form accepted, "&#x" with eight digits and ";". A ";" further on
    // belongs to something else.
    constexpr std::size_t kLongestEntity = 12;
    const std::size_t end = text.substr(0, kLongestEntity).find(';');
    // An end of 1 is "&;", whose empty body would have no front() to look at.
    if (end == std::string_view::npos || end < 2) {
        return std::nullopt;
    }
    const std::string_view body = text.substr(1, end - 1);
    const std::optional<char32_t> character =
        body.front() == '#' ? NumericEntity(body) : NamedEntity(body);
    if (!character) {
        return std::nullopt;
    }
    return Entity{*character, end + 1};
}

// Whether the page wrote the separators as entities ("&amp;", "&#38;").
bool SeparatesWithEntities(std::string_view link) {
    for (std::size_t at = link.find('&'); at != std::string_view::npos;
         at = link.find('&', at + 1)) {
        const std::optional<Entity> entity = EntityAt(link.substr(at));
        if (entity && entity->character == U'&') {
            return true;
        }
    }
    return false;
}

// A character of the link's data, percent-encoded where a URI cannot hold it raw.
void AppendData(std::string& uri, std::string_view utf8) {
    // Going byte by byte is enough: the bytes of a non-ASCII character in UTF-8 are all above
    // 0x7F, so they are escaped one after another whether the character arrives whole or in parts.
    for (const char c : utf8) {
        if (StaysRaw(c)) {
            uri += c;
        } else {
            AppendEscaped(uri, static_cast<unsigned char>(c));
        }
    }
}

// Appends what the start of `rest` stands for; how many of its bytes that took.
std::size_t AppendNext(std::string& uri, std::string_view rest, bool entitySeparators) {
    if (rest.front() == '&') {
        if (const std::optional<Entity> entity = EntityAt(rest)) {
            // Only a decoded "&" goes out raw, as a separator. Other decoded characters are data:
            // "&#37;" becomes "%25" and cannot begin an escape by accident.
            if (entity->character == U'&') {
                uri += '&';
            } else {
                std::string character;
                AppendUtf8(character, entity->character);
                AppendData(uri, character);
            }
            return entity->length;
        }
        // With entities as separators, a bare "&" is one the page had percent-encoded.
        if (entitySeparators) {
            AppendEscaped(uri, '&');
        } else {
            uri += '&';
        }
        return 1;
    }
    // An escape already there is copied as it stands, since encoding its "%" again would change
    // its meaning. The "%" that ends "100%" fails the size test and becomes "%25" below.
    if (rest.front() == '%' && rest.size() >= 3 && IsHexDigit(rest[1]) && IsHexDigit(rest[2])) {
        uri.append(rest.substr(0, 3));
        return 3;
    }
    AppendData(uri, rest.substr(0, 1));
    return 1;
}

}  // namespace

std::optional<std::string> MagnetUriOf(std::string_view gbkLink) {
    // The conversion comes before the walk because the second byte of a GBK character can look
    // like an ASCII letter, which would then stay raw.
    const std::string link = GbkToUtf8(TrimmedWhiteSpace(UpToFirstZero(gbkLink)));
    if (!StartsWithScheme(link)) {
        return std::nullopt;
    }
    // Settled for the whole link before anything is written: "magnet:?xt=a&amp;dn=b&c" becomes
    // "magnet:?xt=a&dn=b%26c", while in "magnet:?xt=a&dn=b" the "&" stays a separator.
    const bool entitySeparators = SeparatesWithEntities(link);
    // The scheme in its usual lower case: clients such as libtorrent know no other.
    std::string uri(kMagnetScheme);
    // Room for some escapes, each two bytes longer than its character; the string still grows if
    // that is too little.
    uri.reserve(link.size() + link.size() / 2);
    // AppendNext takes at least one byte and gets a text that is not empty, so the walk ends and
    // its front() is valid.
    for (std::size_t at = kMagnetScheme.size(); at < link.size();) {
        const std::string_view rest = std::string_view(link).substr(at);
        at += AppendNext(uri, rest, entitySeparators);
    }
    return uri;
}

}  // namespace varnel
