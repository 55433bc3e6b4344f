#pragma once

#include <string_view>

namespace varnel {

// Scheme and host of the torrent search site, without a trailing slash: the build's default,
// set at configure time with -DSEARCH_SITE_ADDRESS=..., which the user's settings file and the
// command line override (app/site_addresses.h).
inline constexpr std::string_view SearchSiteAddress = VARNEL_SEARCH_SITE_ADDRESS;

}  // namespace varnel
