#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "app/command_line.h"

namespace varnel {

// The addresses the program talks to and shows, as the program runs with them.
struct SiteAddresses {
    std::string search;   // the search site
    std::string player;   // the online player service
    std::string product;  // the product's web site, in the footer
};

// The keys of the user's settings file (ui::UserSettingsFile) for the three addresses.
inline constexpr std::string_view kSearchSiteKey = "site";
inline constexpr std::string_view kPlayerSiteKey = "player";
inline constexpr std::string_view kProductSiteKey = "product";

// Whether the text is an address the program can put a path behind: "http://" or "https://",
// a host (a name of letters, digits, hyphens and dots, or a dotted IPv4 address), an optional
// ":port" from 1 to 65535, and nothing after it (no slash, no user, no query).
bool IsSiteAddress(std::string_view text);

// Each address from the first of its sources that gives a good one: the command line, then the
// user's settings file (`fileValues`, read from `settingsFile`), then the build's value. Every
// source that gives one that is no address is named on `messages` with what is used instead.
SiteAddresses ChooseSiteAddresses(const CommandLine& commandLine,
                                  const std::map<std::string, std::string>& fileValues,
                                  const std::string& settingsFile, std::ostream& messages);

}  // namespace varnel
