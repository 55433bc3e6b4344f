#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnel {

// What the command line asks for. The addresses are taken as they are written; whether they are
// addresses at all is judged with the other settings (app/site_addresses.h).
struct CommandLine {
    std::optional<std::string> site;    // --site ADDRESS: the search site
    std::optional<std::string> player;  // --player ADDRESS: the player service
    bool help = false;                  // --help, -h
    bool version = false;               // --version
};

// The command line read, or why it cannot be: an option the program does not know, a stray
// argument, an address option without its address.
struct ParsedCommandLine {
    CommandLine options;
    std::string error;  // empty when the command line was understood
};

// The arguments after the program's name. An address option takes its address as the next
// argument or after "=" (--site=ADDRESS); given twice, the last one holds.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What --help prints: the options, the settings file and the build's addresses.
std::string UsageText(const std::string& settingsFile);
// What --version prints.
std::string VersionText();

}  // namespace varnel
