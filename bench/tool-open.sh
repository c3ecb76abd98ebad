#!/bin/sh
# Builds the bench preset and measures, for every tool of the tools hub, the
# time from the tap to the first frame showing the tool's page (median and
# range over repeated rounds, the first round apart), beside the search
# page as the floor of a page push on this machine. Offscreen, Qt Quick's
# software renderer. Target: under 100 ms.
# Usage: bench/tool-open.sh [rounds, 15]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_tool_open >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
QT_QPA_PLATFORM=offscreen QSG_RHI_BACKEND=software "$BENCH_BIN"/bench_tool_open "${1:-15}"
bench_load after
