#!/bin/sh
# Builds the bench preset and compares the port scan of 127.0.0.1 ports
# 1-10000 with nmap's connect scan (Debian nmap), median of repeated runs.
# Usage: bench/portscan.sh [rounds]
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_portscan
exec build/bench/bench/bench_portscan "${1:-7}"
