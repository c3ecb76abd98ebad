#!/bin/sh
# Builds the bench preset and runs the ESXi reader benchmark: the guest
# listing of a 300-machine host and a 120-device list read into records,
# beside one pass of a single regular expression over the same text.
# Extra arguments go to Google Benchmark (e.g. --benchmark_repetitions=5).
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_esxi_readers
exec build/bench/bench/bench_esxi_readers "$@"
