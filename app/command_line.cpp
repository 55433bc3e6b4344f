/*
 * Turns the program's arguments into options in one pass from left to right, and builds the texts
 * for help and version. ReadAddressOption recognises the options that carry an address, and
 * ParseCommandLine decides where that address comes from. Parsing stops at the first argument it
 * cannot take and returns the options read so far along with the error, so a caller has to check
 * the error first.
 */
#include "app/command_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "player/settings.h"
#include "search/settings.h"

namespace varnel {
namespace {

// The address option that the argument names, with the address when it comes after "=".
struct AddressOption {
    // A pointer to member lets ParseCommandLine store either address with the same statement.
    std::optional<std::string> CommandLine::*field = nullptr;
    // Empty means the address is still to come as the next argument; "--site=" gives an empty
    // string, which counts as given.
    std::optional<std::string> inlineValue;
};

std::optional<AddressOption> ReadAddressOption(std::string_view argument) {
    for (const auto& [name, field] :
         {std::pair{std::string_view("--site"), &CommandLine::site},
          std::pair{std::string_view("--player"), &CommandLine::player}}) {
        if (argument == name) {
            return AddressOption{field, std::nullopt};
        }
        // The size test keeps the index inside the view, and the "=" test rejects longer names
        // such as "--sites". For "--site=a=b" the name has 6 characters, so the address starts at
        // 7 and is "a=b".
        if (argument.starts_with(name) && argument.size() > name.size() &&
            argument[name.size()] == '=') {
            return AddressOption{field, std::string(argument.substr(name.size() + 1))};
        }
    }
    return std::nullopt;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Reading goes on after this, so a bad argument behind "--help" still gives an error.
        if (argument == "--help" || argument == "-h") {
            parsed.options.help = true;
        } else if (argument == "--version") {
            parsed.options.version = true;
        } else if (const auto option = ReadAddressOption(argument)) {
            if (option->inlineValue) {
                parsed.options.*option->field = *option->inlineValue;
            } else if (i + 1 < arguments.size()) {
                // Stepping i here keeps the loop from reading the address as an option. It is
                // taken whatever it looks like: "--site --help" stores "--help" as the site and
                // leaves help false.
                parsed.options.*option->field = arguments[++i];
            } else {
                parsed.error = "option " + argument + " needs an address";
                return parsed;
            }
        } else if (argument.starts_with("-")) {
            // A lone "-" ends here too, while an empty argument goes to the last branch.
            parsed.error = "unknown option " + argument;
            return parsed;
        } else {
            parsed.error = "unexpected argument " + argument;
            return parsed;
        }
    }
    return parsed;
}

std::string UsageText(const std::string& settingsFile) {
    return "Usage: varnelbt [--site ADDRESS] [--player ADDRESS]\n"
           "       varnelbt --help | --version\n"
           "\n"
           "Finds BitTorrent magnet links on a torrent search site.\n"
           "\n"
           "  --site ADDRESS     the search site: http:// or https://, a host, an\n"
           "                     optional :port, nothing after it\n"
           "  --player ADDRESS   the online player service, written the same way\n"
           "  -h, --help         print this help and exit\n"
           "      --version      print the version and exit\n"
           "\n"
           "The settings file\n"
           "  " +
           settingsFile +
           "\n"
           "may hold key=value lines:\n"
           "  site=ADDRESS       the search site (built in: " +
           std::string(SearchSiteAddress) +
           ")\n"
           "  player=ADDRESS     the player service (built in: " +
           std::string(PlayerSiteAddress) +
           ")\n"
           "  product=ADDRESS    the product's web site in the footer (built in: " +
           std::string(ProductSiteAddress) +
           ")\n"
           "The command line comes first, then the file, then the built-in address; an\n"
           "address that is none is named on standard error and the next one is used.\n";
}

std::string VersionText() {
    // The literals are joined at compile time, so VARNEL_VERSION must expand to a string literal.
    return "varnelbt " VARNEL_VERSION "\n";
}

}  // namespace varnel
