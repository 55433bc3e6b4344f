// The program's start before its windows: the command line, the addresses chosen from it, the
// user's settings file and the build, and the settings file read where the desktop keeps it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"
#include "app/site_addresses.h"
#include "player/settings.h"
#include "search/settings.h"
#include "ui/desktop_files.h"

namespace varnel {
namespace {

// A command line's options, every field named.
CommandLine Options(std::optional<std::string> site, std::optional<std::string> player = {},
                    bool help = false, bool version = false) {
    // Passing {} for an address leaves it unset, while "" sets it to an empty text. The rows below
    // rely on that difference: "--site=" must give Options(""), not an option that was never
    // named.
    return CommandLine{
        .site = std::move(site), .player = std::move(player), .help = help, .version = version};
}

// One row of the table below. When error is filled, expected is not looked at, so those rows leave
// it as {}.
struct CommandLineCase {
    std::vector<std::string> arguments;
    CommandLine expected;
    std::string error;  // empty when understood
};

TEST(CommandLine, IsReadAsGiven) {
    const std::string a = "http://a.example";
    const std::string b = "https://b.example:8443";
    // The rows fix that both "--site A" and "--site=A" are read, that the order of different
    // options does not matter, and that of two --site the later wins: a, then b, gives b. An
    // option left without its value and a word that is no option are errors, and the error text
    // repeats what was typed.
    const CommandLineCase cases[] = {
        {{}, {}, ""},
        {{"--site", a}, Options(a), ""},
        {{"--site=" + a}, Options(a), ""},
        {{"--player", b, "--site", a}, Options(a, b), ""},
        {{"--site", a, "--site", b}, Options(b), ""},
        // An address that is none is the addresses' business, not the command line's.
        {{"--site", "nonsense"}, Options("nonsense"), ""},
        {{"--site="}, Options(""), ""},
        {{"--help"}, Options({}, {}, true), ""},
        {{"-h"}, Options({}, {}, true), ""},
        {{"--version"}, Options({}, {}, false, true), ""},
        {{"--site"}, {}, "option --site needs an address"},
        {{"--player"}, {}, "option --player needs an address"},
        {{"--sites", a}, {}, "unknown option --sites"},
        {{"-x"}, {}, "unknown option -x"},
        {{a}, {}, "unexpected argument " + a},
    };
    for (const CommandLineCase& test : cases) {
        // The rows have no names, so a failed check shows the arguments themselves.
        std::string shown;
        for (const std::string& argument : test.arguments) {
            shown += argument + " ";
        }
        const ParsedCommandLine parsed = ParseCommandLine(test.arguments);
        EXPECT_EQ(parsed.error, test.error) << shown;
        // After an error only its text is checked. What the options hold then is left open, so
        // nothing should come to depend on it through this test.
        if (test.error.empty()) {
            EXPECT_EQ(parsed.options.site, test.expected.site) << shown;
            EXPECT_EQ(parsed.options.player, test.expected.player) << shown;
            EXPECT_EQ(parsed.options.help, test.expected.help) << shown;
            EXPECT_EQ(parsed.options.version, test.expected.version) << shown;
        }
    }
}

TEST(CommandLine, HelpNamesTheOptionsTheSettingsFileAndTheBuildsAddresses) {
    // The path is handed in, so the test can look for this very text in the help without knowing
    // the user's real folder.
    const std::string help = UsageText("/home/u/.config/varnelbt/varnelbt.conf");
    // Each part is looked for on its own, so the wording and order of the help may change while
    // these parts stay in it. The std::string around each one gives the braced list a single
    // element type, which the loop needs.
    for (const std::string& part :
         {std::string("--site ADDRESS"), std::string("--player ADDRESS"), std::string("--help"),
          std::string("--version"), std::string("/home/u/.config/varnelbt/varnelbt.conf"),
          std::string("site=ADDRESS"), std::string("player=ADDRESS"),
          std::string("product=ADDRESS"), std::string(SearchSiteAddress),
          std::string(PlayerSiteAddress), std::string(ProductSiteAddress)}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    // VARNEL_VERSION has to be a string literal, since it is joined to its neighbours when
    // compiled. The whole text is compared, the newline at its end included.
    EXPECT_EQ(VersionText(), "varnelbt " VARNEL_VERSION "\n");
}

TEST(SiteAddress, IsASchemeAHostAndAPortAtMost) {
    // Ports 1 and 65535 are the two ends of the accepted range; 0 and 65536 in the list below lie
    // just outside it. The port may also be missing.
    for (const char* good :
         {"http://127.0.0.1:8808", "https://search.example", "http://localhost",
          "http://a-b.example.org:1", "https://x.example:65535", "http://192.168.1.10"}) {
        EXPECT_TRUE(IsSiteAddress(good)) << good;
    }
    // Anything after the host and port is refused, even a single slash, and so are a user name, a
    // bracketed IPv6 host, blanks and a newline at the end. A host label may neither be empty nor
    // begin or end with a hyphen.
    for (const char* bad : {"",
                            "127.0.0.1:8808",
                            "search.example",
                            "ftp://search.example",
                            "file:///etc/passwd",
                            "http://",
                            "http://search.example/",
                            "http://search.example/path",
                            "http://search.example?s=1",
                            "http://search.example#x",
                            "http://user@search.example",
                            "http://search.example:0",
                            "http://search.example:65536",
                            "http://search.example:",
                            "http://search.example:99999",
                            "http://-bad.example",
                            "http://bad-.example",
                            "http://a..example",
                            "http://[::1]:8808",
                            "http://search example",
                            " http://a.example",
                            "http://a.example\n",
                            "javascript:alert(1)",
                            "HTTP//a.example"}) {
        EXPECT_FALSE(IsSiteAddress(bad)) << bad;
    }
}

// One row: what the command line and the file give, the three addresses that must come out, and
// what must be said on the way.
struct AddressCase {
    const char* name;
    CommandLine commandLine;
    std::map<std::string, std::string> file;
    SiteAddresses expected;
    std::vector<std::string> messages;  // each a part of one line, in order
};

TEST(SiteAddresses, TheCommandLineThenTheFileThenTheBuildAndEveryBadOneSaid) {
    const std::string build = std::string(SearchSiteAddress);
    const std::string player = std::string(PlayerSiteAddress);
    const std::string product = std::string(ProductSiteAddress);
    const std::string a = "http://a.example";
    const std::string b = "https://b.example:444";
    // The expected addresses stand in the order search, player, product. Each message line names
    // the address finally used, not the next one tried: where both player addresses are bad, the
    // line about the command line already says "using" with the build's address.
    const AddressCase cases[] = {
        {"nothing given", {}, {}, {build, player, product}, {}},
        {"the file", {}, {{"site", a}, {"player", b}, {"product", a}}, {a, b, a}, {}},
        {"the command line over the file",
         Options(b, a),
         {{"site", a}, {"player", b}},
         {b, a, product},
         {}},
        {"a bad command line: the file",
         Options("nope"),
         {{"site", a}},
         {a, player, product},
         {"--site \"nope\" is no search site address", "using " + a}},
        {"a bad file: the build",
         {},
         {{"site", "ftp://x"}, {"player", ""}, {"product", "www.example"}},
         {build, player, product},
         {"site in /cfg \"ftp://x\" is no search site address", "using " + build,
          "player in /cfg \"\" is no player service address", "using " + player,
          "product in /cfg \"www.example\" is no product site address", "using " + product}},
        {"both bad: the build",
         Options({}, "http://p.example/okapi.php"),
         {{"player", "http://q.example:0"}},
         {build, player, product},
         {"--player \"http://p.example/okapi.php\"", "using " + player,
          "player in /cfg \"http://q.example:0\"", "using " + player}},
        // A good command line leaves the file's address unread.
        {"a bad file under a good command line",
         Options(a),
         {{"site", "bad"}},
         {a, player, product},
         {}},
        {"other keys are not addresses",
         {},
         {{"Site", a}, {"search", a}},
         {build, player, product},
         {}},
    };
    for (const AddressCase& test : cases) {
        std::ostringstream messages;
        // The map plays the file's contents, and "/cfg" is the name by which the messages must
        // call the file.
        const SiteAddresses chosen =
            ChooseSiteAddresses(test.commandLine, test.file, "/cfg", messages);
        EXPECT_EQ(chosen.search, test.expected.search) << test.name;
        EXPECT_EQ(chosen.player, test.expected.player) << test.name;
        EXPECT_EQ(chosen.product, test.expected.product) << test.name;
        std::vector<std::string> lines;
        std::istringstream text(messages.str());
        for (std::string line; std::getline(text, line);) {
            // Searching backwards from position 0 can match only at the very start of the line, so
            // this checks a prefix.
            EXPECT_EQ(line.rfind("varnelbt: ", 0), 0u) << line;
            lines.push_back(line);
        }
        ASSERT_EQ(lines.size() * 2, test.messages.size()) << test.name << ": " << messages.str();
        for (std::size_t i = 0; i < test.messages.size(); ++i) {
            EXPECT_NE(lines[i / 2].find(test.messages[i]), std::string::npos)
                << test.name << ": " << lines[i / 2] << " lacks " << test.messages[i];
        }
    }
}

// The settings file where the desktop keeps a program's settings, read without the toolkit (the
// program reads it before its windows). The test is the only one of its program to read it, so
// that the folder it names is the one QSettings takes.
TEST(UserSettings, AreReadFromTheProgramsFileInXdgConfigHome) {
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("varnel-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(config / "varnelbt");
    // This has to come before the first question about the settings file, and the 1 replaces a
    // value already set. If it failed, the reads below could reach the user's own settings, so the
    // test stops here.
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);
    const std::string file = (config / "varnelbt/varnelbt.conf").string();
    EXPECT_EQ(ui::UserSettingsFile(), file);
    // A missing file counts as no settings, not as an error.
    EXPECT_TRUE(ui::ReadUserSettings({"site", "player"}).empty()) << "no file yet";

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before it is read. Keys under [General] are asked for by their bare names.
    std::ofstream(file) << "[General]\nsite=https://search.example\nproduct=http://www.example\n"
                           "unused=1\n";
    // A folder-wide file beside it is not the program's.
    std::ofstream(config / "varnelbt.conf") << "[General]\nplayer=http://elsewhere.example\n";
    // "player" is asked for but stands only in the neighbouring file, and "unused" stands in the
    // right file but is not asked for, so both must be missing.
    const std::map<std::string, std::string> expected = {{"site", "https://search.example"},
                                                         {"product", "http://www.example"}};
    EXPECT_EQ(ui::ReadUserSettings({"site", "player", "product"}), expected);
    std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace varnel
