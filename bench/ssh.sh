#!/bin/sh
# Builds the bench preset and compares the run-over-SSH operation with the
# OpenSSH client (both running `true` on a loopback sshd started by the
# benchmark), then runs 64 operations at once against the same server.
# Usage: bench/ssh.sh [rounds]   (needs root, for the test account)
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_ssh
exec build/bench/bench/bench_ssh "${1:-21}"
