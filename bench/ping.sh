#!/bin/sh
# Builds the bench preset and prints our echo round trip to 127.0.0.1 minus
# iputils ping's, in alternating rounds of 100 echoes (root: raw sockets, as ping).
# Usage: bench/ping.sh [echoes]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_ping
"$BENCH_BIN"/bench_ping "${1:-100}"
bench_load after
