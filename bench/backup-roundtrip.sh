#!/bin/sh
# Builds the bench preset and runs the backup benchmark: export and import of
# 200 endpoints and 200 credentials through the real stores, each reported
# with its ratio to a PBKDF2 key derivation timed in the same iteration
# (x_derivation) and the time the
# stores add (stores_ms). Extra arguments go to Google Benchmark.
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset bench >/dev/null
cmake --build --preset bench -j 6 --target bench_backup_roundtrip
build/bench/bench/bench_backup_roundtrip "$@"
bench_load after
