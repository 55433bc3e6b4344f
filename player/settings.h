#pragma once

#include <string_view>

namespace varnel {

// Scheme and host of the online player service, without a trailing slash; set at configure time
// with -DPLAYER_SITE_ADDRESS=...
inline constexpr std::string_view PlayerSiteAddress = VARNEL_PLAYER_SITE_ADDRESS;

}  // namespace varnel
