#!/usr/bin/env bash
# Measures the program's start, not a test: for each of N runs, the time from starting the
# process to its main window being mapped (polled with xdotool, a few ms of resolution), the
# resident memory (VmRSS) 2 s later, and whether any web engine process runs by then. Prints the
# runs and the medians. Runs on the current display, or on a virtual one when there is none.
#   tests/e2e/measure_start.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-9}
program="$PWD/$build/app/varnelbt"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi

times=()
sizes=()
for run in $(seq "$runs"); do
    start=$(date +%s%N)
    "$program" >/dev/null 2>&1 &
    pid=$!
    deadline=$((start + 10000000000))
    until [ -n "$(xdotool search --all --onlyvisible --pid "$pid" --name VarnelBT 2>/dev/null)" ]; do
        if [ "$(date +%s%N)" -gt "$deadline" ]; then
            echo "run $run: no main window within 10 s" >&2
            kill "$pid" 2>/dev/null || true
            exit 1
        fi
    done
    shown=$((($(date +%s%N) - start) / 1000000))
    sleep 2
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    engine=$(pgrep -P "$pid" -l | grep -c QtWebEngine || true)
    echo "run $run: window shown after $shown ms, VmRSS $((rss / 1024)) MB, web engine processes: $engine"
    times+=("$shown")
    sizes+=("$((rss / 1024))")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
echo "median: window shown after $(median "${times[@]}") ms, VmRSS $(median "${sizes[@]}") MB"
