#!/bin/sh
# Proxmox client benchmarks against the fake Proxmox VE node (in its own
# process), side by side with standard clients doing the same work:
#  - node status read (node list + node status, a new TLS connection per
#    request, API token, certificate pinned) against curl with the same
#    requests and the same TLS setup (pinned key, one connection per request);
#  - console relay: 100 MB through the VNC console session against Node's ws.
# usage: bench/proxmox-client.sh [READS] [BYTES]
set -eu
cd "$(dirname "$0")/.."
READS=${1:-200}
BYTES=${2:-100000000}

cmake --preset bench >/dev/null
cmake --build --preset bench -j 6 --target bench_proxmox_client bench_proxmox_bench_server >/dev/null
BIN=build/bench/bench

T=$(mktemp -d)
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT INT TERM

start_server() {
    "$BIN/bench_proxmox_bench_server" "$BYTES" >"$T/server.out" 2>"$T/server.err" &
    SERVER_PID=$!
    for _ in $(seq 100); do
        [ -s "$T/server.out" ] && break
        sleep 0.1
    done
    read -r PORT PIN CERT TOKEN TICKET CONSOLE <"$T/server.out"
}
stop_server() {
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
}

start_server
URL="https://127.0.0.1:$PORT"
PUBKEY=$(openssl x509 -in "$CERT" -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64)

ours=$("$BIN/bench_proxmox_client" status "$URL" "$PIN" "$TOKEN" "$READS")
start=$(date +%s%N)
i=0
while [ "$i" -lt "$READS" ]; do
    curl -sS -o /dev/null -o /dev/null -k --pinnedpubkey "sha256//$PUBKEY" \
        -H "Authorization: PVEAPIToken=$TOKEN" -H "Connection: close" \
        "$URL/api2/json/nodes" "$URL/api2/json/nodes/pve1/status"
    i=$((i + 1))
done
end=$(date +%s%N)
curl_ms=$(echo "($end - $start) / 1000000 / $READS" | bc -l)
printf 'node status read (2 requests, new TLS each): tollgard %.2f ms, curl %.2f ms, ratio %.2f (target <= 1.5)\n' \
    "$ours" "$curl_ms" "$(echo "$ours / $curl_ms" | bc -l)"

ours_mbs=$("$BIN/bench_proxmox_client" vnc "$URL" "$PIN" "$TICKET" "$CONSOLE" "$BYTES")
stop_server
start_server
ws_mbs=$(node bench/node/vnc-client.mjs "$PORT" "$CERT" "$TICKET" "$CONSOLE" "$BYTES")
printf 'VNC console relay (%s bytes): tollgard %s MB/s, node ws %s MB/s\n' "$BYTES" "$ours_mbs" "$ws_mbs"
