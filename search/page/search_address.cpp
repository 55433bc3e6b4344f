/*
 * Builds a result page's address; the "/" is added here, so `siteAddress` comes without one at its
 * end.
 */
#include "search/page/search_address.h"

#include "text/url_codec.h"

namespace varnel {

std::string SearchAddress(std::string_view siteAddress, const std::string& keyword,
                          std::int32_t page) {
    return std::string(siteAddress) + "/?s=" + UrlEncode(keyword, {.asUtf8 = true}) +
           "&p=" + std::to_string(page);
}

}  // namespace varnel
