#!/bin/sh
# Builds the bench preset and runs the dashboard's refresh cycles at 200,
# 2,000 and 5,000 endpoints (six demonstration endpoints, the rest hosts whose fake
# services answer after 5-50 ms) in an offscreen window with Qt Quick's
# software renderer: the first appearing, then repeated refreshes with the
# window drawn and hidden, each with its wall time and the longest UI-thread
# stall (median and range; target under 16 ms), resident
# memory (target under 200 MB) and start to first frame (target under 1 s).
# For comparison, the same figures of an empty Qt Quick window come from
# bench/ui.sh.
# Usage: bench/dashboard.sh [refreshes per size, 7]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_dashboard >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
for endpoints in 200 2000 5000; do
    QT_QPA_PLATFORM=offscreen QSG_RHI_BACKEND=software "$BENCH_BIN"/bench_dashboard "$endpoints" "${1:-7}"
done
bench_load after
