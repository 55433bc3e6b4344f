#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each of them for a bounded time, all at once.
#
#   tools/fuzz.sh [seconds-per-target]        (default 60)
#
# Environment: VARNEL_FUZZ_BUILD_DIR (default build-fuzz), VARNEL_FUZZ_TARGETS (names to run,
# space-separated; default all). Seeds, and the dictionary of a target that has one, come from
# tools/make-fuzz-corpus.py; the growing corpus, the logs and any crash artifacts stay in the
# build folder. Inputs kept in tests/fuzz/regressions/<target>/ are replayed before fuzzing.
# Exits non-zero on any crash, leak, sanitizer report, out-of-memory or timeout.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${VARNEL_FUZZ_BUILD_DIR:-build-fuzz}
jobs=$(nproc)

echo "fuzz: building in $build"
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_WERROR=ON \
    -DVARNEL_QT_FREE_ONLY=ON -DVARNEL_BUILD_FUZZ=ON -DVARNEL_BUILD_TESTS=OFF \
    -DVARNEL_BUILD_BENCH=OFF -DVARNEL_SANITIZE=address,undefined >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"

targets=${VARNEL_FUZZ_TARGETS:-$(cat "$build/fuzz-targets.txt")}
if [ -z "${targets//[[:space:]]/}" ]; then
    echo "fuzz: no fuzz targets in this tree"
    exit 0
fi

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
python3 tools/make-fuzz-corpus.py --pattern-program "$build/tests/fuzz/print_result_pattern" "$seeds" >/dev/null
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Replays the kept regression inputs once each; libFuzzer fails on the first that goes wrong.
replay() {
    local target=$1 folder=tests/fuzz/regressions/$1
    if [ -d "$folder" ] && [ -n "$(ls -A "$folder")" ]; then
        "$build/tests/fuzz/$target" -timeout=10 -rss_limit_mb=2048 "$folder"/*
    fi
}

run_one() {
    local target=$1
    local corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    local max_len=4096
    case $target in
        fuzz_result_page | fuzz_regex_pattern | fuzz_response_headers) max_len=16384 ;;
    esac
    local dict=()
    if [ -f "$seeds/$target.dict" ]; then
        dict=(-dict="$seeds/$target.dict")
    fi
    replay "$target" || return 1
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=$max_len -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
        "${dict[@]}" "$corpus" "$seeds/$target"
}

declare -A pids
for target in $targets; do
    run_one "$target" >"$build/fuzz-logs/$target.log" 2>&1 &
    pids[$target]=$!
done

failed=0
for target in $targets; do
    log="$build/fuzz-logs/$target.log"
    if wait "${pids[$target]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
        echo "fuzz: $target ok, ${seconds} s, ${runs:-?} runs"
    else
        failed=1
        echo "fuzz: $target FAILED (log $log, artifacts $build/fuzz-artifacts/)"
        tail -n 60 "$log"
    fi
done
exit $failed
