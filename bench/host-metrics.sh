#!/bin/sh
# Builds the bench preset and compares the Linux statistics poll of a loopback
# sshd with the OpenSSH client running the same two-sample command, both as
# whole processes alternated over several pairs, like for like and with each
# client's defaults.
# Usage: bench/host-metrics.sh [pairs]   (needs root, for the test account)
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bench_host_metrics
build/bench/bench/bench_host_metrics "${1:-9}"
bench_load after
