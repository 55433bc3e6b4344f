#pragma once

#include <string_view>

namespace varnel {

// Scheme and host of the online player service, without a trailing slash: the build's default,
// set at configure time with -DPLAYER_SITE_ADDRESS=..., which the user's settings file and the
// command line override (app/site_addresses.h).
inline constexpr std::string_view PlayerSiteAddress = VARNEL_PLAYER_SITE_ADDRESS;

}  // namespace varnel
