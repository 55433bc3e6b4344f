// The player's first opening, from the menu command (OpenPlayer) to the player page loaded, as
// tests/player/measure_player_open.cpp measures it in a process of its own, beside a minimal
// QWebEngineView program loading the same page from the same kind of server
// (minimal_web_view.cpp). Each opening is the first of a fresh process, so the web engine starts
// cold in both; the two take turns at going first, under the same X display.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/spawned_program.h"

namespace varnel::test {
namespace {

constexpr int kOpeningsEach = 5;
constexpr int kAnswerMs = 30'000;

// The first opening's milliseconds that `program` prints as "first <ms>"; nothing when the
// page did not load.
std::optional<double> FirstOpening(const std::string& program, std::vector<std::string> args) {
    SpawnedProgram child(program, std::move(args), {}, VARNEL_SOURCE_DIR, true);
    while (child.Running()) {
        const std::optional<std::string> line = child.ReadLine(kAnswerMs);
        if (!line) {
            return std::nullopt;
        }
        if (line->rfind("first ", 0) == 0) {
            const double ms = std::stod(line->substr(6));
            return ms > 0 ? std::optional(ms) : std::nullopt;
        }
    }
    return std::nullopt;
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

}  // namespace
}  // namespace varnel::test

int main(int argc, char** argv) {
    return varnel::test::RunBenchmarksOnDisplay(argc, argv);
}
