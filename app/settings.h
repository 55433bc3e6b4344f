#pragma once

#include <string_view>

namespace varnel {

// The product's own web site, shown in the main window's footer: the build's default, set at
// configure time, which the user's settings file overrides (app/site_addresses.h).
inline constexpr std::string_view ProductSiteAddress = VARNEL_PRODUCT_SITE_ADDRESS;

}  // namespace varnel
