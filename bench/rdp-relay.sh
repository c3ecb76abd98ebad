#!/bin/sh
# Builds the bench preset and compares the RDP bridge's relay throughput (bytes
# read off TLS and raised to the page) with socat moving the same amount over
# TLS on loopback between two processes.
# Usage: bench/rdp-relay.sh [MiB] [rounds]
set -eu
cd "$(dirname "$0")/.."
mib=${1:-256}
rounds=${2:-5}
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_rdp_relay
build/bench/bench/bench_rdp_relay "$mib" "$rounds"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=bench -days 1 \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
best=""
for _ in $(seq "$rounds"); do
    socat -u "OPENSSL-LISTEN:$port,bind=127.0.0.1,reuseaddr,cert=$dir/cert.pem,key=$dir/key.pem,verify=0" \
        OPEN:/dev/null &
    listener=$!
    sleep 0.3
    start=$(date +%s.%N)
    head -c "$((mib * 1048576))" /dev/zero | socat -u STDIN "OPENSSL:127.0.0.1:$port,verify=0"
    wait "$listener"
    end=$(date +%s.%N)
    rate=$(echo "$mib / ($end - $start)" | bc -l)
    best="$best $rate"
done
median=$(printf '%s\n' $best | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf 'socat over TLS, %d MiB: median %.0f MiB/s over %d rounds\n' "$mib" "$median" "$rounds"
