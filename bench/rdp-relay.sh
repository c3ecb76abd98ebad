#!/bin/sh
# Builds the bench preset and compares the RDP bridge's relay throughput (bytes
# read off TLS and raised to the page) with socat relaying the same stream
# into /dev/null in 64 KiB blocks (-b 65536), and with OpenSSL's own client
# reading it: each receives from a sending server in another process
# (bench/rdp_relay_server.py), the bridge after the X.224 exchange, the tools
# over plain TLS; whole processes, alternated over several pairs per tool.
# Usage: bench/rdp-relay.sh [MiB] [pairs]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bench_rdp_relay
build/bench/bench/bench_rdp_relay "${1:-256}" "${2:-7}"
bench_load after
