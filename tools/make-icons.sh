#!/usr/bin/env bash
# Renders the program's icon, app/resources/icons/varnelbt.svg, to the PNG sizes of the hicolor
# theme beside it (varnelbt-48.png ... varnelbt-256.png). The PNGs are committed, so building
# needs no renderer; run this after changing the SVG. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../app/resources/icons"

for size in 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png varnelbt.svg \
        --output "varnelbt-$size.png"
done
