#pragma once

#include <string_view>

namespace varnel {

// The product's own web site, shown in the main window's footer; set at configure time.
inline constexpr std::string_view ProductSiteAddress = VARNEL_PRODUCT_SITE_ADDRESS;

}  // namespace varnel
