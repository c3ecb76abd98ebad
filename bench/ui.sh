#!/bin/sh
# Builds the bench preset and measures the frame time (50th and 99th
# percentile) and resident memory of a page with 100 cards with shadows and
# 3 animated ring gauges each, offscreen, beside the same grid drawn with
# plain Qt Quick rectangles. Target: 99th percentile under 16 ms.
# Usage: bench/ui.sh [seconds per page]
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_ui
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
exec build/bench/bench/bench_ui "${1:-10}"
