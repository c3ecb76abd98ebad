#!/bin/sh
# Proxmox client benchmarks against the fake Proxmox VE node (in its own
# process), side by side with curl doing the same requests in one process
# (so curl's process start is not counted against it), certificate pinned,
# API token:
#  - cold: node status reads (node list + node status), the server closing
#    every connection, so each request pays for a new TLS connection;
#  - warm: the same with connections kept alive;
#  - concurrency: CONCURRENT reads started at once against curl --parallel
#    with the same requests: wall time, failures, peak threads, peak memory;
#  - console relay: BYTES through the VNC console session against Node's ws,
#    with client CPU per GB and peak memory.
# usage: bench/proxmox-client.sh [READS] [BYTES] [CONCURRENT]
set -eu
cd "$(dirname "$0")/.."
READS=${1:-400}
BYTES=${2:-100000000}
CONCURRENT=${3:-1000}

cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_proxmox_client bench_proxmox_bench_server >/dev/null
BIN=build/bench/bench
(cd bench/node && npm ci --silent --no-audit --no-fund >/dev/null)

T=$(mktemp -d)
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT INT TERM

start_server() { # $1: keep|close
    : >"$T/server.out"
    "$BIN/bench_proxmox_bench_server" "$BYTES" "$1" >"$T/server.out" 2>"$T/server.err" &
    SERVER_PID=$!
    for _ in $(seq 100); do
        [ -s "$T/server.out" ] && break
        sleep 0.1
    done
    read -r PORT PIN CERT TOKEN TICKET CONSOLE <"$T/server.out"
    URL="https://127.0.0.1:$PORT"
    PUBKEY=$(openssl x509 -in "$CERT" -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64)
}
stop_server() {
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
}

# One curl configuration holding every request of COUNT reads.
curl_config() { # $1: count
    {
        echo "silent"
        echo "show-error"
        echo "insecure"
        echo "pinnedpubkey = \"sha256//$PUBKEY\""
        echo "header = \"Authorization: PVEAPIToken=$TOKEN\""
        echo "write-out = \"%{http_code}\\n\""
        i=0
        while [ "$i" -lt "$1" ]; do
            echo "url = \"$URL/api2/json/nodes\""
            echo "output = \"/dev/null\""
            echo "url = \"$URL/api2/json/nodes/pve1/status\""
            echo "output = \"/dev/null\""
            i=$((i + 1))
        done
    } >"$T/curl.cfg"
}

ms_per_read() { # $1 start ns, $2 end ns, $3 reads
    echo "($2 - $1) / 1000000 / $3" | bc -l
}

for mode in close keep; do
    start_server "$mode"
    ours=$("$BIN/bench_proxmox_client" status "$URL" "$PIN" "$TOKEN" "$READS")
    curl_config "$READS"
    start=$(date +%s%N)
    curl -K "$T/curl.cfg" >"$T/codes"
    end=$(date +%s%N)
    stop_server
    curl_ms=$(ms_per_read "$start" "$end" "$READS")
    if [ "$mode" = close ]; then
        label="cold: node status read (2 requests, a new TLS connection each)"; target=1.5
    else
        label="warm: node status read (2 requests, connections kept alive)"; target=1.0
    fi
    printf '%s: tollgard %.2f ms, curl %.2f ms, ratio %.2f (target <= %s)\n' \
        "$label" "$ours" "$curl_ms" "$(echo "$ours / $curl_ms" | bc -l)" "$target"
done

start_server keep
read -r wall failures threads rss <<EOF2
$("$BIN/bench_proxmox_client" concurrent "$URL" "$PIN" "$TOKEN" "$CONCURRENT")
EOF2
curl_config "$CONCURRENT"
start=$(date +%s%N)
/usr/bin/time -f "%M" -o "$T/curl.time" curl --parallel -K "$T/curl.cfg" >"$T/codes" || true
end=$(date +%s%N)
stop_server
curl_wall=$(echo "($end - $start) / 1000000" | bc)
curl_failures=$(grep -vc '^200$' "$T/codes" || true)
curl_rss=$(echo "$(tail -1 "$T/curl.time") / 1024" | bc -l)
printf 'concurrency: %s node status reads at once (%s requests):\n' "$CONCURRENT" "$((CONCURRENT * 2))"
printf '  tollgard: %s ms, %s failed, peak %s threads, peak %.1f MB\n' "$wall" "$failures" "$threads" "$rss"
printf '  curl --parallel: %s ms, %s failed requests, 1 thread, peak %.1f MB\n' "$curl_wall" "$curl_failures" "$curl_rss"
printf '  ratio (wall) %.2f (target: no failures, fewer than 100 threads)\n' "$(echo "$wall / $curl_wall" | bc -l)"

# Console relay. Each client receives from a server process of its own; the
# server's CPU use is printed beside, so a saturated server shows.
relay() { # $1: tollgard|node
    start_server keep
    server_before=$(awk '{print $14 + $15}' "/proc/$SERVER_PID/stat")
    if [ "$1" = tollgard ]; then
        /usr/bin/time -f "%U %S %M" -o "$T/relay.time" \
            "$BIN/bench_proxmox_client" vnc "$URL" "$PIN" "$TICKET" "$CONSOLE" "$BYTES" >"$T/relay.out"
    else
        /usr/bin/time -f "%U %S %M" -o "$T/relay.time" \
            node bench/node/vnc-client.mjs "$PORT" "$CERT" "$TICKET" "$CONSOLE" "$BYTES" >"$T/relay.out"
    fi
    server_after=$(awk '{print $14 + $15}' "/proc/$SERVER_PID/stat")
    stop_server
    read -r user sys rss <"$T/relay.time"
    mbs=$(tail -1 "$T/relay.out")
    seconds=$(echo "$BYTES / 1000000 / $mbs" | bc -l)
    ticks=$(getconf CLK_TCK)
    printf '  %s: %.1f MB/s, client CPU %.2f s per GB, peak %.1f MB; server busy %.0f %% of the time\n' \
        "$1" "$mbs" "$(echo "($user + $sys) * 1000000000 / $BYTES" | bc -l)" "$(echo "$rss / 1024" | bc -l)" \
        "$(echo "($server_after - $server_before) / $ticks * 100 / $seconds" | bc -l)"
}
printf 'VNC console relay (%s bytes in 64 KiB messages):\n' "$BYTES"
relay tollgard
relay node
