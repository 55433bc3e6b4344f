#!/usr/bin/env bash
# Builds every benchmark of the project in release mode (in build-bench/), runs each of them and
# prints one table: each figure, its goal and whether it is met.
#
#   tools/bench.sh [--benchmark_filter=REGEX]   (extra arguments go to every benchmark program)
#
# VARNEL_BENCH_CPUS (a taskset list such as 8-11) runs every benchmark on those cores alone, away
# from other work on a shared machine. The benchmarks that need a display (the start, the search
# from the key press) use $DISPLAY, or a virtual one of their own when there is none. Each ratio
# whose benchmark takes its program and reference in turns is the median of the rounds, printed
# with its spread: the middle half of the rounds, from the first to the third quartile.
#
# Results are kept as JSON in build-bench/bench-results/. A benchmark that this tree does not
# have (yet) shows as "missing". Exits non-zero when the build fails, a benchmark program crashes
# or a benchmark did not do the work it names (rows found, bytes received, the window painted);
# goals that are not met are reported in the table.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VARNEL_BENCH_BUILD_DIR:-build-bench}
results="$build/bench-results"
jobs=$(nproc)

tools/setup.sh
echo "bench: building in $build"
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNEL_WERROR=ON -DVARNEL_BUILD_BENCH=ON \
    -DVARNEL_BUILD_TESTS=ON >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
# The benchmark programs are the executables that bench/ defines; build those and what they need.
mapfile -t programs < <(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([A-Za-z0-9_]*_bench\)$/\1/p')
if [ ${#programs[@]} -gt 0 ]; then
    cmake --build "$build" -j "$jobs" --target "${programs[@]}"
fi

rm -rf "$results"
mkdir -p "$results"
export QT_QPA_PLATFORM=offscreen
pinned=()
if [ -n "${VARNEL_BENCH_CPUS:-}" ]; then
    pinned=(taskset -c "$VARNEL_BENCH_CPUS")
fi
failed=0
for program in "${programs[@]}"; do
    binary=$(find "$build/bench" -type f -name "$program" -perm -u+x | head -n 1)
    [ -n "$binary" ] || continue
    echo "bench: running $program"
    if ! "${pinned[@]}" "$binary" --benchmark_out="$results/$program.json" --benchmark_out_format=json "$@" \
        >"$results/$program.log" 2>&1; then
        echo "bench: $program FAILED"
        tail -n 30 "$results/$program.log"
        failed=1
    fi
done

if python3 - "$results" <<'PY'
import json
import pathlib
import re
import sys

results = pathlib.Path(sys.argv[1])
runs = {}
for path in sorted(results.glob("*.json")):
    try:
        data = json.loads(path.read_text())
    except ValueError:
        continue
    entries = data.get("benchmarks", [])
    medians = {e["run_name"]: e for e in entries
               if e.get("run_type") == "aggregate" and e.get("aggregate_name") == "median"}
    for entry in entries:
        run = entry.get("run_name", entry["name"])
        if entry.get("run_type", "iteration") != "iteration":
            continue
        # A repeated benchmark counts with the median of its repetitions.
        runs[f"{path.stem}/{entry['name']}"] = medians.get(run, entry)


UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def time_ms(entry):
    return entry["real_time"] * UNIT_MS[entry.get("time_unit", "ns")]


def mb_per_s(entry):
    return entry["bytes_per_second"] / 1e6


def counter(name):
    def measure(entry):
        return entry[name]
    measure.counter = name
    return measure


def spread(measure, entry, unit):
    """The middle half of the rounds of a ratio taken in turns; "-" for a figure without them."""
    name = getattr(measure, "counter", None)
    if name is None or f"{name}_p25" not in entry or f"{name}_p75" not in entry:
        return "-"
    return f"{entry[name + '_p25']:.3g} to {entry[name + '_p75']:.3g} {unit}"


# figure, benchmark (program/name, a regular expression), measure, unit, goal, "<=" or ">=";
# a figure without a goal is shown for information. The goals of the list's painting are the
# program's list; the tests' search window is shown beside it because it looks different (grid
# lines in every cell, a 740 x 420 list whose taller rows bring a vertical scroll bar).
GOALS = [
    ("UrlDecode fromUtf8, 1 MB page", r"text_bench/UrlDecodeUtf8Page\b", mb_per_s, "MB/s", 300, ">="),
    ("matcher Create + all groups, 2,500 hits (for scale)", r"text_bench/ResultPatternOverAPage\b", time_ms, "ms", None, None),
    ("parsing / bare PCRE2-JIT loop, 20 hits (conversion to UTF-8 included)", r"text_bench/ParsingAgainstBarePcre2/20/", counter("ratio"), "x", None, None),
    ("parsing / bare PCRE2-JIT loop, 2,500 hits (conversion to UTF-8 included)", r"text_bench/ParsingAgainstBarePcre2/2500/", counter("ratio"), "x", None, None),
    ("parsing / bare PCRE2-JIT loop, 25,000 hits (conversion to UTF-8 included)", r"text_bench/ParsingAgainstBarePcre2/25000/", counter("ratio"), "x", None, None),
    ("parsing: cost per hit, 25,000 hits / 2,500 hits, in turns in one process", r"text_bench/ParsingCostPerHit_25000Against2500Hits_Interleaved\b", counter("growth"), "x", 1.1, "<="),
    ("parsing: cost per hit, 2,500 hits (beside it)", r"text_bench/ParsingCostPerHit_25000Against2500Hits_Interleaved\b", counter("ns_per_hit_2500"), "ns", None, None),
    ("parsing / bare PCRE2-JIT loop that also copies each group's text, 20 hits", r"text_bench/ParsingAgainstBarePcre2/20/", counter("ratio_to_bare_with_copies"), "x", None, None),
    ("parsing / bare PCRE2-JIT loop that also copies each group's text, 2,500 hits", r"text_bench/ParsingAgainstBarePcre2/2500/", counter("ratio_to_bare_with_copies"), "x", None, None),
    ("parsing / bare PCRE2-JIT loop that also copies each group's text, 25,000 hits", r"text_bench/ParsingAgainstBarePcre2/25000/", counter("ratio_to_bare_with_copies"), "x", None, None),
    ("page request loop / bare libcurl", r"net_bench/PageRequestAgainstBareCurl\b", counter("ratio"), "x", 1.2, "<="),
    ("cookie spray: resident growth, requests 100 to 1,000", r"net_hostile_bench/CookieSprayOf1000Requests\b", counter("rss_growth_mb"), "MB", 2, "<="),
    ("cookie spray: last 100 requests / first 100", r"net_hostile_bench/CookieSprayOf1000Requests\b", counter("last_to_first"), "x", 1.2, "<="),
    ("cookie spray: bare libcurl, 100 requests (for scale)", r"net_hostile_bench/CookieSprayOf1000Requests\b", counter("bare_curl_100_ms"), "ms", None, None),
    ("endless body: peak resident above the start / body cap", r"net_hostile_bench/EndlessBodyPeakMemory\b", counter("peak_per_cap"), "x", 2, "<="),
    ("full repaint of the list, 20 rows, main window's list / plain QTreeView", r"paint_bench/BM_FullListRepaint20Rows_SkinnedMainWindowList\b", counter("ratio"), "x", 1.2, "<="),
    ("full repaint of the list, 20 rows, tests' window / plain QTreeView (for comparison)", r"paint_bench/BM_FullListRepaint20Rows_TestsWindow\b", counter("ratio"), "x", None, None),
    ("body to list painted / plain QTreeView filled, 20 hits, main window's list", r"paint_bench/BM_BodyToListPainted_SkinnedMainWindowList/20\b", counter("ratio"), "x", 1.3, "<="),
    ("body to list painted / plain QTreeView filled, 2,500 hits, main window's list", r"paint_bench/BM_BodyToListPainted_SkinnedMainWindowList/2500\b", counter("ratio"), "x", 1.5, "<="),
    ("body to list painted / plain QTreeView filled, 20 hits, tests' window (for comparison)", r"paint_bench/BM_BodyToListPainted_TestsWindow/20\b", counter("ratio"), "x", None, None),
    ("body to list painted / plain QTreeView filled, 2,500 hits, tests' window (for comparison)", r"paint_bench/BM_BodyToListPainted_TestsWindow/2500\b", counter("ratio"), "x", None, None),
    ("body to list painted, 20 hits, main window's list", r"paint_bench/BM_BodyToListPainted_SkinnedMainWindowList/20\b", counter("program_ms"), "ms", None, None),
    ("body to list painted, 2,500 hits, main window's list", r"paint_bench/BM_BodyToListPainted_SkinnedMainWindowList/2500\b", counter("program_ms"), "ms", None, None),
    ("page fetch from loopback, 20 hits (beside it)", r"search_bench/BM_LoopbackPageLoad/20\b", counter("fetch_ms"), "ms", None, None),
    ("page fetch from loopback, 2,500 hits (beside it)", r"search_bench/BM_LoopbackPageLoad/2500\b", counter("fetch_ms"), "ms", None, None),
    ("model only, no paint: decode, match, fill, 20 hits", r"search_bench/BM_ModelOnly_DecodeMatchFill_20Hits\b", time_ms, "ms", None, None),
    ("model only, no paint: decode, match, fill, 2,500 hits", r"search_bench/BM_ModelOnly_DecodeMatchFill_2500Hits\b", time_ms, "ms", None, None),
    ("hostile 5 MB page, model only", r"search_bench/BM_ModelOnly_DecodeMatchFill_Hostile5MB\b", time_ms, "ms", 1000, "<="),
    ("worst hostile page, every hit kept", r"text_bench/WorstHostilePageAgainstBarePcre2\b", time_ms, "ms", 2000, "<="),
    ("worst hostile page: matcher / bare PCRE2 (bounded searches, retries)", r"text_bench/WorstHostilePageAgainstBarePcre2\b", counter("ratio"), "x", None, None),
    ("64 MiB of the worst stretch: matching ends at the page's bound (10 s)", r"text_bench/WorstStretchOf64MiB\b", time_ms, "ms", 10500, "<="),
    ("130,218-hit page (62 MiB): matching, every hit listed", r"text_bench/LargePageOf130218HitsWithinThePageBound\b", time_ms, "ms", 1000, "<="),
    ("130,218-hit page: bare PCRE2-JIT loop of the first step limit (for scale)", r"text_bench/LargePageOf130218HitsWithinThePageBound\b", counter("bare_pcre2_ms"), "ms", None, None),
    ("longest event-loop gap while matching 64 MiB: the 130,218-hit page", r"live_load_bench/BM_LongestEventLoopGap_Matching64MiB/0/", counter("longest_gap_ms"), "ms", 50, "<="),
    ("longest event-loop gap while matching 64 MiB: the worst stretch, to the page's bound", r"live_load_bench/BM_LongestEventLoopGap_Matching64MiB/1/", counter("longest_gap_ms"), "ms", 50, "<="),
    ("longest event-loop gap of the same timer over an idle loop (reference)", r"live_load_bench/BM_LongestEventLoopGap_Matching64MiB/0/", counter("idle_longest_gap_ms"), "ms", None, None),
    ("whole load of the 130,218-hit page, click to filled list", r"live_load_bench/BM_LongestEventLoopGap_WholeLoadOfTheLargePage\b", counter("load_ms"), "ms", None, None),
    ("whole load of the 130,218-hit page: longest event-loop gap (decoding, list filling)", r"live_load_bench/BM_LongestEventLoopGap_WholeLoadOfTheLargePage\b", counter("longest_gap_ms"), "ms", None, None),
    ("search, Return to painted list / minimal libcurl + PCRE2 + QTreeView program, 20 hits", r"search_keypress_bench/BM_ReturnToPaintedList_MainWindow_AgainstMinimalFetchParseFill/20/", counter("ratio"), "x", 1.0, "<="),
    ("search, Return to painted list / minimal libcurl + PCRE2 + QTreeView program, 2,500 hits", r"search_keypress_bench/BM_ReturnToPaintedList_MainWindow_AgainstMinimalFetchParseFill/2500/", counter("ratio"), "x", 1.0, "<="),
    ("search, Return to painted list, main window, 20 hits", r"search_keypress_bench/BM_ReturnToPaintedList_MainWindow_AgainstMinimalFetchParseFill/20/", counter("program_ms"), "ms", None, None),
    ("search, Return to painted list, minimal program (reference), 20 hits", r"search_keypress_bench/BM_ReturnToPaintedList_MainWindow_AgainstMinimalFetchParseFill/20/", counter("minimal_fetch_parse_fill_ms"), "ms", None, None),
    ("search, Return to painted list, main window, 2,500 hits", r"search_keypress_bench/BM_ReturnToPaintedList_MainWindow_AgainstMinimalFetchParseFill/2500/", counter("program_ms"), "ms", None, None),
    ("search, Return to painted list, minimal program (reference), 2,500 hits", r"search_keypress_bench/BM_ReturnToPaintedList_MainWindow_AgainstMinimalFetchParseFill/2500/", counter("minimal_fetch_parse_fill_ms"), "ms", None, None),
    ("search, click to filled list / bare fetch, demo site", r"search_bench/BM_DemoSitePageLoad\b", counter("load_ratio"), "x", 1.3, "<="),
    ("page fetch / bare fetch, 20 hits", r"search_bench/BM_LoopbackPageLoad/20\b", counter("fetch_ratio"), "x", None, None),
    ("page fetch / bare fetch, 2,500 hits", r"search_bench/BM_LoopbackPageLoad/2500\b", counter("fetch_ratio"), "x", None, None),
    ("whole load / bare fetch, 20 hits, C++ server", r"search_bench/BM_LoopbackPageLoad/20\b", counter("load_ratio"), "x", None, None),
    ("whole load / bare fetch, 2,500 hits, C++ server", r"search_bench/BM_LoopbackPageLoad/2500\b", counter("load_ratio"), "x", None, None),
    ("page load: longest event-loop gap while the site waits 3 s", r"live_load_bench/BM_LongestEventLoopGap_WholeLoad3sWait\b", counter("longest_gap_ms"), "ms", 16, "<="),
    ("page load: CPU time while the site waits 3 s / the wait", r"live_load_bench/BM_CpuTime_WholeLoad3sWait\b", counter("cpu_percent"), "%", 3, "<="),
    ("page load, 20 hits: live / the blocking load it replaces", r"live_load_bench/BM_WholeLoad20HitsLiveVsBlocking\b", counter("live_to_blocking"), "x", 1.05, "<="),
    ("page load: Esc to the load ended, site never answers", r"live_load_bench/BM_EscToLoadEnded_NeverAnsweringSite\b", counter("esc_to_end_ms"), "ms", 50, "<="),
    ("Esc to the window idle, five commands held behind the load", r"command_bench/BM_EscToIdle_FiveCommandsHeld\b", counter("five_held_ms"), "ms", 50, "<="),
    ("Esc to the window idle, no command held (reference)", r"command_bench/BM_EscToIdle_FiveCommandsHeld\b", counter("none_held_ms"), "ms", None, None),
    ("replaced search: click to its request on the wire, old load waiting for a site", r"command_bench/BM_ReplacedSearchClickToRequestOnTheWire/0/", counter("longest_ms"), "ms", 50, "<="),
    ("replaced search: click to its request, clicks across the load of the 130,218-hit page, longest", r"command_bench/BM_ReplacedSearchClickToRequestOnTheWire/1/", counter("longest_ms"), "ms", 50, "<="),
    ("replaced search: click to its request, clicks across the load of the 130,218-hit page, median", r"command_bench/BM_ReplacedSearchClickToRequestOnTheWire/1/", counter("median_ms"), "ms", None, None),
    ("search clicked on an idle window, to its request on the wire (reference)", r"command_bench/BM_ReplacedSearchClickToRequestOnTheWire/0/", counter("idle_click_to_request_ms"), "ms", None, None),
    ("caption click to sorted rows painted, by name, 2,500 hits", r"list_sort_bench/BM_CaptionClickToPaintedRows_ByName_2500Hits\b", time_ms, "ms", 16, "<="),
    ("caption click to sorted rows painted, by size, 2,500 hits", r"list_sort_bench/BM_CaptionClickToPaintedRows_BySize_2500Hits\b", time_ms, "ms", 16, "<="),
    ("plain QTreeView sort and paint, by name, 2,500 hits (for scale)", r"list_sort_bench/BM_PlainQTreeViewSortAndPaint_ByName_2500Hits\b", time_ms, "ms", None, None),
    ("start to first frame shown, read from outside / minimal Qt window, 15 starts each", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("ratio"), "x", 1.3, "<="),
    ("start to first frame shown, read from outside, median of 15", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("program_first_frame_ms"), "ms", None, None),
    ("start to first frame shown, minimal Qt window (reference), median of 15", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("minimal_first_frame_ms"), "ms", None, None),
    ("start to first frame shown / the main window's content made the plain Qt way (for comparison)", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("ratio_to_look_alike"), "x", None, None),
    ("start to first frame shown, the main window's content made the plain Qt way, median of 15", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("look_alike_first_frame_ms"), "ms", None, None),
    ("resident memory 2 s after start / minimal Qt window", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("rss_ratio"), "x", 1.4, "<="),
    ("resident memory 2 s after start, median of 15", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("program_rss_mb"), "MB", None, None),
    ("resident memory 2 s after start, minimal Qt window (reference)", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("minimal_rss_mb"), "MB", None, None),
    ("resident memory 2 s after start / the main window's content made the plain Qt way (for comparison)", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("rss_ratio_to_look_alike"), "x", None, None),
    ("resident memory 2 s after start, the main window's content made the plain Qt way", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("look_alike_rss_mb"), "MB", None, None),
    ("start to first frame shown / the build in VARNEL_START_COMPARE, when given", r"start_bench/BM_StartToFirstFrameShown_ReadFromOutside_AgainstMinimalQtWindow\b", counter("ratio_to_compared"), "x", None, None),
    ("player's first opening / minimal QWebEngineView program, median of 5", r"player_open_bench/BM_PlayerFirstOpening_AgainstMinimalQWebEngineView\b", counter("ratio"), "x", 1.2, "<="),
    ("player's first opening, menu command to page loaded, median of 5", r"player_open_bench/BM_PlayerFirstOpening_AgainstMinimalQWebEngineView\b", counter("player_first_opening_ms"), "ms", None, None),
    ("player's first opening / QWebEngineView loaded from a module at its clock's start, median of 5", r"player_open_bench/BM_PlayerFirstOpening_AgainstModuleLoadingQWebEngineView\b", counter("ratio"), "x", None, None),
    ("QWebEngineView loaded from a module: clock's start to page loaded, median of 5", r"player_open_bench/BM_PlayerFirstOpening_AgainstModuleLoadingQWebEngineView\b", counter("module_floor_ms"), "ms", None, None),
    ("QWebEngineView loaded from a module: OpenGL context sharing set up after, median of 5", r"player_open_bench/BM_PlayerFirstOpening_AgainstModuleLoadingQWebEngineView\b", counter("floor_share_context_ms"), "ms", None, None),
    ("QWebEngineView loaded from a module: module loaded after, median of 5", r"player_open_bench/BM_PlayerFirstOpening_AgainstModuleLoadingQWebEngineView\b", counter("floor_module_loaded_ms"), "ms", None, None),
    ("peak RSS above the start / page size, 50 MB result page", r"app_bench/PeakMemoryOf50MBPage\b", counter("peak_rss_per_page_byte"), "x", 2.5, "<="),
    ("RSS still held after the load / page size, 50 MB result page", r"app_bench/PeakMemoryOf50MBPage\b", counter("rss_after_per_page_byte"), "x", 2.5, "<="),
]

rows = [("figure", "benchmark", "measured", "spread", "goal", "met")]
met = total = 0
errors = 0
for figure, pattern, measure, unit, goal, sense in GOALS:
    found = [(name, entry) for name, entry in runs.items() if re.match(pattern, name)]
    goal_text = f"{sense} {goal:g} {unit}" if sense else "-"
    if not found:
        rows.append((figure, "-", "-", "-", goal_text, "missing"))
        continue
    for name, entry in found:
        total += sense is not None
        if entry.get("error_occurred"):
            errors += 1
            rows.append((figure, name, "error", "-", goal_text, "NO"))
            continue
        try:
            value = measure(entry)
        except KeyError:
            rows.append((figure, name, "-", "-", goal_text, "missing"))
            total -= sense is not None
            continue
        measured = f"{value:.3g} {unit}"
        middle = spread(measure, entry, unit)
        if sense is None:
            rows.append((figure, name, measured, middle, goal_text, "info"))
            continue
        ok = value <= goal if sense == "<=" else value >= goal
        met += ok
        rows.append((figure, name, measured, middle, goal_text, "yes" if ok else "NO"))

widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
for i, row in enumerate(rows):
    print(" | ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    if i == 0:
        print("-+-".join("-" * width for width in widths))
print(f"{met} of {total} measured goals met")
failures = sorted({name for name, entry in runs.items() if entry.get("error_occurred")})
for name in failures:
    print(f"FAILED: {name} did not do the work it names: {runs[name].get('error_message', '')}")
sys.exit(1 if failures else 0)
PY
then
    :
else
    failed=1
fi
exit $failed
