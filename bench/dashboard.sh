#!/bin/sh
# Builds the bench preset and runs one dashboard refresh cycle over 200
# endpoints (six demonstration endpoints, 194 hosts whose fake services answer
# after 5-50 ms) in an offscreen window with Qt Quick's software renderer:
# the cycle's wall time, the longest UI-thread stall (target under 16 ms),
# resident memory (target under 200 MB) and start to first frame (target
# under 1 s). For comparison, the same figures of an empty Qt Quick window
# come from bench/ui.sh.
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_dashboard >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
QT_QPA_PLATFORM=offscreen QSG_RHI_BACKEND=software build/bench/bench/bench_dashboard
