#!/bin/sh
# Builds the bench preset and runs the Proxmox reply-reading benchmark: a
# 5,000-guest cluster resource list read into the wire records (and mapped to
# the guest summary) against a plain nlohmann DOM parse of the same bytes.
# Extra arguments go to Google Benchmark (e.g. --benchmark_repetitions=5).
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bench_proxmox_model
build/bench/bench/bench_proxmox_model "$@"
bench_load after
