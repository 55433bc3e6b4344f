// The scan of a response's header block (Location, Set-Cookie, the cookie merge) over arbitrary
// header blocks and cookie texts.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "net/page_request.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using varnel::test::Check;

// Whether a line of the block, split at CR LF and without stray CR or LF, holds `marker`.
bool AnyLineContains(const std::string& block, const std::string& marker) {
    std::size_t from = 0;
    while (from <= block.size()) {
        std::size_t end = block.find("\r\n", from);
        if (end == std::string::npos) {
            end = block.size();
        }
        std::string line = block.substr(from, end - from);
        std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
        if (line.find(marker) != std::string::npos) {
            return true;
        }
        from = end + 2;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool cookiesPresent = input.ConsumeBool();
    std::optional<std::string> cookies;
    if (cookiesPresent) {
        cookies = input.ConsumeRandomLengthString(1024);
    }
    const std::string rawHeaders = input.ConsumeRemainingBytesAsString();
    std::string receivedCookies = "left over from an earlier response";
    std::string location = "left over";

    varnel::ScanResponseHeaders(rawHeaders, cookies, receivedCookies, location);

    Check(cookies.has_value() == cookiesPresent, "the scan keeps cookies present or absent");
    // Line breaks out of place inside a line are dropped from it.
    std::string flattened = rawHeaders;
    std::erase_if(flattened, [](char c) { return c == '\r' || c == '\n'; });
    Check(location == rawHeaders || flattened.find(location) != std::string::npos,
          "the location is a piece of the header block", location);
    if (std::any_of(rawHeaders.begin(), rawHeaders.end(), varnel::test::IsLeadByte)) {
        return 0;  // where lines and markers begin then depends on the two-byte characters
    }
    if (!AnyLineContains(rawHeaders, "Location:")) {
        Check(location == rawHeaders, "without a Location line the location is the block");
    }
    if (!AnyLineContains(rawHeaders, "Set-Cookie")) {
        Check(receivedCookies.empty(), "without a Set-Cookie line no cookie is received",
              receivedCookies);
    } else if (!cookiesPresent) {
        Check(receivedCookies.ends_with("; "), "each received cookie ends with \"; \"",
              receivedCookies);
    }
    return 0;
}
