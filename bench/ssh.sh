#!/bin/sh
# Builds the bench preset and compares the run-over-SSH operation with the
# OpenSSH client, both running `true` on a loopback sshd started by the
# benchmark, both as whole processes alternated over several pairs: against a
# server that offers one key exchange and one cipher (like for like), and
# against one that leaves each client its defaults; then 64 operations at once
# against one alone, in one process.
# Usage: bench/ssh.sh [pairs]   (needs root, for the test account)
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_ssh
"$BENCH_BIN"/bench_ssh "${1:-15}"
bench_load after
