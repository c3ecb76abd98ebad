#!/bin/sh
# Builds the bench preset and compares the Linux statistics poll of a loopback
# sshd with the OpenSSH client running the same two-sample command.
# Usage: bench/host-metrics.sh [rounds]   (needs root, for the test account)
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 6 --target bench_host_metrics
exec build/bench/bench/bench_host_metrics "${1:-7}"
