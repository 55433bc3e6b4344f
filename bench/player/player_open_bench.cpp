// The player's first opening, from the menu command (OpenPlayer) to the player page loaded, as
// tests/player/measure_player_open.cpp measures it in a process of its own, beside a minimal
// QWebEngineView program loading the same page from the same kind of server
// (minimal_web_view.cpp). Each opening is the first of a fresh process, so the web engine starts
// cold in both; the two take turns at going first, under the same X display.
//
// For information, the same opening beside the floor of the player's design
// (module_web_view.cpp): a minimal program that, like the player, sets up OpenGL context sharing
// and loads its QWebEngineView from a module once its clock has started, where the minimal
// program has both done before its clock starts.

#include <benchmark/benchmark.h>

#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/spawned_program.h"

namespace varnel::test {
namespace {

constexpr int kOpeningsEach = 5;
constexpr int kAnswerMs = 30'000;

// The lines "<step> <ms>" that `program` prints up to its first opening's "first <ms>", by
// step; nothing when the page did not load.
std::optional<std::map<std::string, double>> OpeningSteps(const std::string& program,
                                                          std::vector<std::string> args) {
    SpawnedProgram child(program, std::move(args), {}, VARNEL_SOURCE_DIR, true);
    std::map<std::string, double> steps;
    while (child.Running()) {
        const std::optional<std::string> line = child.ReadLine(kAnswerMs);
        if (!line) {
            return std::nullopt;
        }
        // Any other line the program or the engine prints is no step.
        const std::size_t blank = line->find(' ');
        double ms = 0;
        if (blank == 0 || blank == std::string::npos ||
            std::from_chars(line->data() + blank + 1, line->data() + line->size(), ms).ec !=
                std::errc()) {
            continue;
        }
        const std::string step = line->substr(0, blank);
        steps[step] = ms;
        if (step == "first") {
            return ms > 0 ? std::optional(steps) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The first opening's milliseconds that `program` prints as "first <ms>"; nothing when the
// page did not load.
std::optional<double> FirstOpening(const std::string& program, std::vector<std::string> args) {
    const auto steps = OpeningSteps(program, std::move(args));
    return steps ? std::optional(steps->at("first")) : std::nullopt;
}

void BM_PlayerFirstOpening_AgainstMinimalQWebEngineView(benchmark::State& state) {
    std::vector<double> player;
    std::vector<double> minimal;
    for (auto _ : state) {
        for (int run = 0; run < kOpeningsEach; ++run) {
            const bool playerFirst = run % 2 == 0;
            for (const bool isPlayer : {playerFirst, !playerFirst}) {
                const std::optional<double> ms =
                    isPlayer ? FirstOpening(VARNEL_PLAYER_OPEN_MEASURE, {"0"})
                             : FirstOpening(VARNEL_MINIMAL_WEB_VIEW, {});
                if (!ms) {
                    state.SkipWithError("a player page did not load");
                    return;
                }
                (isPlayer ? player : minimal).push_back(*ms);
            }
        }
        state.SetIterationTime(Median(player) / 1e3);
    }
    state.counters["player_first_opening_ms"] = Median(player);
    state.counters["minimal_web_view_ms"] = Median(minimal);
    state.counters["ratio"] = Median(player) / Median(minimal);
}
BENCHMARK(BM_PlayerFirstOpening_AgainstMinimalQWebEngineView)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor's own steps are reported too: how long its context sharing took and when its module
// was loaded, from its clock's start.
void BM_PlayerFirstOpening_AgainstModuleLoadingQWebEngineView(benchmark::State& state) {
    std::vector<double> player;
    std::vector<double> floor;
    std::vector<double> shareContext;
    std::vector<double> moduleLoaded;
    for (auto _ : state) {
        for (int run = 0; run < kOpeningsEach; ++run) {
            const bool playerFirst = run % 2 == 0;
            for (const bool isPlayer : {playerFirst, !playerFirst}) {
                if (isPlayer) {
                    const std::optional<double> ms =
                        FirstOpening(VARNEL_PLAYER_OPEN_MEASURE, {"0"});
                    if (!ms) {
                        state.SkipWithError("a player page did not load");
                        return;
                    }
                    player.push_back(*ms);
                    continue;
                }
                const auto steps = OpeningSteps(VARNEL_MODULE_WEB_VIEW, {});
                if (!steps || !steps->contains("share_context") || !steps->contains("module")) {
                    state.SkipWithError("the floor's page did not load");
                    return;
                }
                floor.push_back(steps->at("first"));
                shareContext.push_back(steps->at("share_context"));
                moduleLoaded.push_back(steps->at("module"));
            }
        }
        state.SetIterationTime(Median(player) / 1e3);
    }
    state.counters["player_first_opening_ms"] = Median(player);
    state.counters["module_floor_ms"] = Median(floor);
    state.counters["floor_share_context_ms"] = Median(shareContext);
    state.counters["floor_module_loaded_ms"] = Median(moduleLoaded);
    state.counters["ratio"] = Median(player) / Median(floor);
}
BENCHMARK(BM_PlayerFirstOpening_AgainstModuleLoadingQWebEngineView)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    return varnel::test::RunBenchmarksOnDisplay(argc, argv);
}
