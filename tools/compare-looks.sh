#!/usr/bin/env bash
# Compares what two builds paint: runs tests/looks/looks_snapshot from each build tree under one
# X display (a virtual one when there is none), then compares each pair of screenshots pixel by
# pixel with ImageMagick. A build tree may also be a folder that holds only
# tests/looks/looks_snapshot and the web engine module beside it, kept from an earlier build. Prints the number of differing pixels of each picture; exits non-zero
# when any picture differs or is missing.
#
#   tools/compare-looks.sh BUILD_BEFORE BUILD_AFTER [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
before=${1:?the build tree before the change}
after=${2:?the build tree after it}
out=${3:-$(mktemp -d)}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "$0" "$before" "$after" "$out"
fi

for side in before after; do
    build=${!side}
    if [ -f "$build/CMakeCache.txt" ]; then
        cmake --build "$build" --target looks_snapshot >/dev/null
    fi
    mkdir -p "$out/$side"
    env -u QT_QPA_PLATFORM VARNEL_LOOKS_DIR="$out/$side" "$build/tests/looks/looks_snapshot" \
        >"$out/$side.log" 2>&1 || { echo "looks: the $side snapshot failed"; tail -20 "$out/$side.log"; exit 1; }
done

different=0
for picture in main_window_20_rows.png search_window_grid_20_rows.png player_frame.png; do
    if [ ! -f "$out/before/$picture" ] || [ ! -f "$out/after/$picture" ]; then
        echo "looks: $picture missing"
        different=1
        continue
    fi
    # AE: the count of pixels that differ at all; compare exits 1 when the pictures differ.
    pixels=$(compare -metric AE "$out/before/$picture" "$out/after/$picture" "$out/diff-$picture" 2>&1 || true)
    echo "looks: $picture: $pixels pixels differ"
    [ "$pixels" = "0" ] || different=1
done
echo "looks: pictures in $out"
exit $different
