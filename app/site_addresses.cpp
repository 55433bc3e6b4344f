#include "app/site_addresses.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "player/settings.h"
#include "search/settings.h"

namespace varnel {
namespace {

// One place an address may come from, and what it gives there.
struct AddressSource {
    std::string name;  // said in the message when its address is no address
    std::optional<std::string> value;
};

// The address of the first source that gives a good one, else the build's; each source before
// it that gives one that is no address is named on `messages`, with the address used instead.
std::string Chosen(std::string_view what, const std::vector<AddressSource>& sources,
                   std::string_view buildValue, std::ostream& messages) {
    const auto good = std::find_if(sources.begin(), sources.end(), [](const AddressSource& source) {
        return source.value && IsSiteAddress(*source.value);
    });
    const std::string chosen = good != sources.end() ? *good->value : std::string(buildValue);
    for (auto bad = sources.begin(); bad != good; ++bad) {
        if (bad->value) {
            messages << "varnelbt: " << bad->name << " \"" << *bad->value << "\" is no " << what
                     << " address (http:// or https://, a host, an optional :port); using "
                     << chosen << "\n";
        }
    }
    return chosen;
}

std::optional<std::string> FileValue(const std::map<std::string, std::string>& values,
                                     std::string_view key) {
    const auto found = values.find(std::string(key));
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace

bool IsSiteAddress(std::string_view text) {
    static const std::regex address(
        R"(https?://([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*)(:([0-9]{1,5}))?)");
    std::match_results<std::string_view::const_iterator> parts;
    if (!std::regex_match(text.begin(), text.end(), parts, address)) {
        return false;
    }
    if (!parts[6].matched) {
        return true;
    }
    const int port = std::stoi(parts[6].str());
    return port >= 1 && port <= 65535;
}

SiteAddresses ChooseSiteAddresses(const CommandLine& commandLine,
                                  const std::map<std::string, std::string>& fileValues,
                                  const std::string& settingsFile, std::ostream& messages) {
    const auto fromFile = [&](std::string_view key) {
        return AddressSource{std::string(key) + " in " + settingsFile, FileValue(fileValues, key)};
    };
    return SiteAddresses{
        .search = Chosen("search site", {{"--site", commandLine.site}, fromFile(kSearchSiteKey)},
                         SearchSiteAddress, messages),
        .player =
            Chosen("player service", {{"--player", commandLine.player}, fromFile(kPlayerSiteKey)},
                   PlayerSiteAddress, messages),
        .product =
            Chosen("product site", {fromFile(kProductSiteKey)}, ProductSiteAddress, messages),
    };
}

}  // namespace varnel
