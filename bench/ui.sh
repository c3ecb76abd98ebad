#!/bin/sh
# Builds the bench preset and measures the frame time (50th and 99th
# percentile) and resident memory of a page with 100 cards with shadows and
# 3 animated ring gauges each, beside the same gauges on plain panes and the
# same grid drawn with plain Qt Quick rectangles. Runs offscreen with Qt
# Quick's software renderer, then (when xvfb-run is there) with OpenGL on
# Mesa's llvmpipe under Xvfb. Target: 99th percentile under 16 ms.
# Usage: bench/ui.sh [seconds per page]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bench_ui
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
echo "== offscreen, software renderer"
QT_QPA_PLATFORM=offscreen build/bench/bench/bench_ui "${1:-10}"
if command -v xvfb-run >/dev/null 2>&1; then
    echo "== Xvfb, OpenGL on llvmpipe"
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/bench/bench_ui "${1:-10}" 2>/dev/null
fi
bench_load after
