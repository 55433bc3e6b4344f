// A result row's magnet link as it goes to the torrent client, over arbitrary bytes: whatever the
// page wrote, MagnetUriOf gives nothing or a valid URI of the magnet scheme, and it refuses
// exactly the texts of another scheme.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "search/page/magnet_link.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using varnel::test::Check;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The bytes a URI holds raw: unreserved, sub-delims, ":", "@", "/", "?" and "%" of an escape.
bool IsUriByte(char c) {
    constexpr std::string_view kMarks = "-._~!$&'()*+,;=:@/?%";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kMarks.find(c) != std::string_view::npos;
}

void CheckUri(const std::string& uri) {
    Check(uri.starts_with("magnet:"), "the URI is of the magnet scheme, in lower case", uri);
    for (std::size_t i = 0; i < uri.size(); ++i) {
        Check(IsUriByte(uri[i]), "the URI holds only bytes a URI may hold raw", uri);
        if (uri[i] == '%') {
            Check(i + 2 < uri.size() && IsHexDigit(uri[i + 1]) && IsHexDigit(uri[i + 2]),
                  "every % starts a %XX escape", uri);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string link(reinterpret_cast<const char*>(data), size);
    const auto uri = varnel::MagnetUriOf(link);
    if (uri) {
        CheckUri(*uri);
    }
    // The scheme decides: "magnet:" after blanks, in any case, up to the first zero byte.
    std::string_view text(link);
    text = text.substr(0, text.find('\0'));
    const std::size_t start = text.find_first_not_of(" \t\n\r\f\v");
    std::string scheme(start == std::string_view::npos ? std::string_view()
                                                       : text.substr(start, 7));
    for (char& c : scheme) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    Check(uri.has_value() == (scheme == "magnet:"),
          "a magnet link is never refused, any other always", link);
    return 0;
}
