#include "app/program.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/demo_site.h"
#include "app/main_window.h"
#include "app/site_addresses.h"
#include "player/play_selection.h"
#include "player/player_window.h"
#include "player/web_view.h"
#include "search/search_state.h"
#include "ui/desktop_files.h"
#include "ui/toolkit.h"

namespace varnel {
namespace {

// The program-wide objects, in declaration order. They are constructed in this order at
// start-up and destroyed in the same order, not reversed, by ReleaseProgramObjects; the
// optionals make both orders explicit. The web view module keeps its own state (the child
// identifier counter) at namespace scope; it is the last to go, when the process ends.
struct ProgramObjects {
    std::optional<MainWindow> mainWindow;
    std::optional<PlaySelection> playSelection;
    std::optional<PlayerWindow> player;
    std::optional<SearchState> searchState;
};

ProgramObjects objects;
bool toolkitRunning = false;

void ConstructProgramObjects(const SiteAddresses& addresses) {
    objects.mainWindow.emplace();
    objects.mainWindow->productSiteAddress = addresses.product;
    objects.playSelection.emplace();
    objects.player.emplace();
    objects.player->siteAddress = addresses.player;
    objects.searchState.emplace();
    objects.searchState->siteAddress = addresses.search;
}

// Runs ReleaseProgramObjects when the program leaves RunProgram, by any path. It runs there
// rather than from atexit so that the Qt objects are torn down while Qt's own statics are alive.
struct ReleaseOnExit {
    ReleaseOnExit() = default;
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
    ~ReleaseOnExit() { ReleaseProgramObjects(); }
};

// The addresses as the command line, the user's settings file and the build give them.
SiteAddresses ReadSiteAddresses(const CommandLine& commandLine) {
    const std::vector<std::string> keys = {std::string(kSearchSiteKey), std::string(kPlayerSiteKey),
                                           std::string(kProductSiteKey)};
    return ChooseSiteAddresses(commandLine, ui::ReadUserSettings(keys), ui::UserSettingsFile(),
                               std::cerr);
}

// The program with its windows, on these addresses.
int RunWindows(const SiteAddresses& addresses) {
    ConstructProgramObjects(addresses);
    const ReleaseOnExit release;
    ui::InitToolkit();
    toolkitRunning = true;
    InitWebViewModule();
    BuildMainWindow(*objects.mainWindow, *objects.searchState, *objects.playSelection,
                    *objects.player);
    return 0;
}

}  // namespace

void ReleaseProgramObjects() {
    objects.mainWindow.reset();
    objects.playSelection.reset();
    // The player's web view goes while the toolkit still runs.
    objects.player.reset();
    objects.searchState.reset();
    if (toolkitRunning) {
        ui::ShutdownToolkit();
        toolkitRunning = false;
    }
}

int RunProgram(const std::vector<std::string>& arguments) {
    const ParsedCommandLine commandLine = ParseCommandLine(arguments);
    if (!commandLine.error.empty()) {
        std::cerr << "varnelbt: " << commandLine.error << "\nTry 'varnelbt --help'.\n";
        return kUsageError;
    }
    if (commandLine.options.help) {
        std::cout << UsageText(ui::UserSettingsFile());
        return 0;
    }
    if (commandLine.options.version) {
        std::cout << VersionText();
        return 0;
    }
    const SiteAddresses addresses = ReadSiteAddresses(commandLine.options);
    // Started before the windows, while the program is one thread, and ended after them.
    const DemoSiteProcess demoSite = StartDemoSiteFor(addresses, std::cerr);
    return RunWindows(addresses);
}

}  // namespace varnel
