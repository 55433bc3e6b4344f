#pragma once

#include <string_view>

namespace varnel {

// Scheme and host of the torrent search site, without a trailing slash; set at configure time
// with -DSEARCH_SITE_ADDRESS=...
inline constexpr std::string_view SearchSiteAddress = VARNEL_SEARCH_SITE_ADDRESS;

}  // namespace varnel
