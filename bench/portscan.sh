#!/bin/sh
# Builds the bench preset and compares the port scan of 127.0.0.1 ports
# 1-10000 with nmap's connect scan (Debian nmap, -sT -T4), both as whole
# processes alternated over several pairs, at 20 and at 256 connects at once;
# prints the median and range of the paired ratios and each side's start-up.
# Usage: bench/portscan.sh [pairs]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_portscan
"$BENCH_BIN"/bench_portscan "${1:-9}"
bench_load after
