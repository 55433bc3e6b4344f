#include "app/program.h"

#include <optional>

#include "app/main_window.h"
#include "player/play_selection.h"
#include "player/player_window.h"
#include "player/web_view.h"
#include "search/search_state.h"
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

void ConstructProgramObjects() {
    objects.mainWindow.emplace();
    objects.playSelection.emplace();
    objects.player.emplace();
    objects.searchState.emplace();
}

// Runs ReleaseProgramObjects when the program leaves RunProgram, by any path. It runs there
// rather than from atexit so that the Qt objects are torn down while Qt's own statics are alive.
struct ReleaseOnExit {
    ReleaseOnExit() = default;
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
    ~ReleaseOnExit() { ReleaseProgramObjects(); }
};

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

int RunProgram() {
    ConstructProgramObjects();
    const ReleaseOnExit release;
    ui::InitToolkit();
    toolkitRunning = true;
    InitWebViewModule();
    BuildMainWindow(*objects.mainWindow, *objects.searchState, *objects.playSelection,
                    *objects.player);
    return 0;
}

}  // namespace varnel
