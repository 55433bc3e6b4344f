// The address splitting over arbitrary addresses.

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/url_split.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using varnel::test::Check;
using varnel::test::HasCharacter;

// A lead byte takes the byte after it along, so a trail byte that happens to equal `c` is not
// counted as that character.
int CountCharacter(const std::string& text, char c) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (varnel::test::IsLeadByte(text[i])) {
            // Steps over the trail byte; after a lead byte at the very end, `i` passes the size
            // and the loop ends without reading further.
            ++i;
        } else if (text[i] == c) {
            ++count;
        }
    }
    return count;
}

void CheckHost(const std::string& url, bool mainDomainOnly, bool keepPort) {
    const std::string host = varnel::UrlHost(url, mainDomainOnly, keepPort);
    Check(!varnel::test::HasUpperAsciiCharacter(host), "UrlHost lower-cases the host", host);
    Check(!HasCharacter(host, '/'), "UrlHost stops at the first slash", host);
    if (!keepPort) {
        Check(!HasCharacter(host, ':'), "UrlHost drops the port", host);
    }
    if (mainDomainOnly) {
        // At most one rather than exactly one: a host without a dot passes too.
        Check(CountCharacter(host, '.') <= 1, "UrlHost keeps only the main domain", host);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    // Each input runs through all four pairings of the two flags, so the fuzzer need not find them
    // itself.
    for (const bool mainDomainOnly : {false, true}) {
        for (const bool keepPort : {false, true}) {
            CheckHost(url, mainDomainOnly, keepPort);
        }
    }
    const auto port = varnel::UrlPort(url);
    Check(port >= 0, "UrlPort is never negative", url);
    const std::string path = varnel::UrlPath(url);
    Check(!path.empty() && path[0] == '/', "UrlPath begins with a slash", path);
    return 0;
}
