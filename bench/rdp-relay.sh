#!/bin/sh
# Builds the bench preset and compares the RDP bridge's relay throughput (bytes
# read off TLS and raised to the page) with OpenSSL's own client reading the
# same stream: both receive from the same sending server in another process
# (bench/rdp_relay_server.py), the bridge after the X.224 exchange, s_client
# over plain TLS.
# Usage: bench/rdp-relay.sh [MiB] [rounds]
set -eu
cd "$(dirname "$0")/.."
mib=${1:-256}
rounds=${2:-5}
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_rdp_relay
build/bench/bench/bench_rdp_relay "$mib" "$rounds"

dir=$(mktemp -d)
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=bench -days 1 \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
python3 bench/rdp_relay_server.py "$dir/cert.pem" "$dir/key.pem" "$mib" tls-only >"$dir/port" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT
while [ ! -s "$dir/port" ]; do sleep 0.1; done
port=$(cat "$dir/port")
rates=""
for _ in $(seq "$rounds"); do
    start=$(date +%s.%N)
    openssl s_client -connect "127.0.0.1:$port" -quiet -ign_eof </dev/null >"$dir/out" 2>/dev/null || true
    end=$(date +%s.%N)
    [ "$(stat -c %s "$dir/out")" -eq "$((mib * 1048576))" ] || { echo "s_client read a short stream"; exit 1; }
    rates="$rates $(echo "$mib / ($end - $start)" | bc -l)"
done
median=$(printf '%s\n' $rates | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf 'openssl s_client, %d MiB over TLS: median %.0f MiB/s over %d rounds\n' "$mib" "$median" "$rounds"
