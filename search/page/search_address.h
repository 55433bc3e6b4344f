#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel {

// The address of one result page: the site's scheme and host, "/?s=", the keyword (GBK) as
// percent-encoded UTF-8 bytes, every byte encoded, "&p=" and the page number in decimal.
std::string SearchAddress(std::string_view siteAddress, const std::string& keyword,
                          std::int32_t page);

}  // namespace varnel
