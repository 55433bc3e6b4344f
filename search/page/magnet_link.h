#pragma once

// A result row's magnet link as a torrent client reads it. The list keeps the link exactly as the
// page wrote it (column 7, GBK, HTML entities and all), which a client misreads: "&amp;" is no
// separator to it, and a raw space or "#" ends the name. Handed to the desktop, the link goes out
// as a valid URI with the parameters the site meant.

#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// The link (GBK, as the list holds it) as an ASCII URI, or nothing when its scheme is not
// "magnet:" (in any case; it goes out in lower case). Blanks around it are dropped; HTML entities
// are decoded, "&amp;" being the parameter separator; where the link separates its parameters with
// "&amp;", a bare "&" is data and becomes
// "%26"; what a URI cannot hold raw (blanks, controls, non-ASCII characters as UTF-8, "#", "%" not
// starting a %XX, and the like) is percent-encoded; %XX sequences already there stay.
std::optional<std::string> MagnetUriOf(std::string_view gbkLink);

}  // namespace varnel
