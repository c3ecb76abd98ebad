#!/bin/sh
# Secret-store reads in a poll round: ENDPOINTS Proxmox VE endpoints polled
# once through the real keychain-backed stores (a gnome-keyring daemon on a
# private D-Bus session, its keyring in a throwaway folder) against the fake
# Proxmox node; prints the round's time and what the secret-store reads cost.
# One process writes the stores, a second one polls: the second starts with
# nothing read, as the application after a start, so each secret it needs is
# read from the secret service once (a round answered from what the same
# process wrote would measure no read at all).
# usage: bench/store-reads.sh [ENDPOINTS]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
ENDPOINTS=${1:-200}

cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bench_store_reads bench_proxmox_bench_server >/dev/null
BIN=build/bench/bench

T=$(mktemp -d)
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT INT TERM

"$BIN/bench_proxmox_bench_server" 1000 keep >"$T/server.out" 2>"$T/server.err" &
SERVER_PID=$!
for _ in $(seq 100); do
    [ -s "$T/server.out" ] && break
    sleep 0.1
done
read -r PORT PIN CERT TOKEN TICKET CONSOLE <"$T/server.out"

mkdir -p "$T/run" "$T/data" "$T/home" "$T/settings"
chmod 700 "$T/run"
(
    export XDG_RUNTIME_DIR="$T/run" XDG_DATA_HOME="$T/data" HOME="$T/home"
    bench_with_secrets sh -c '"$0" seed "$1" "$2" "$3" "$4" "$5" && "$0" poll "$5"' \
        "$BIN/bench_store_reads" "https://127.0.0.1:$PORT" "$PIN" "$TOKEN" "$ENDPOINTS" "$T/settings"
)
bench_load after
