#!/bin/sh
# Proxmox client benchmarks against the fake Proxmox VE node (in its own
# process), side by side with curl doing the same requests, certificate
# pinned, API token. Each side is a whole process timed from outside by this
# script (start-up included on both sides; each side's start-up alone is
# printed too). The two sides run in turn, A B then B A, over PAIRS pairs; each
# row gives the median and the range of the paired ratios (ours / curl).
#  - cold: node status reads (cluster status + node status), the server
#    closing every connection, so each request pays for a new TLS connection;
#    curl keeps no TLS sessions either (our pinned connections never resume
#    one, so every handshake meets the pin in full);
#  - warm: the same with connections kept alive;
#  - concurrency: CONCURRENT reads started at once against curl --parallel
#    with the requests that the reads send (they share one look at the cluster
#    status): wall time, failures, peak threads, peak memory (both measured by
#    /usr/bin/time as the process's peak resident set);
#  - every row also gives each side's CPU time (user + system, by
#    /usr/bin/time, 10 ms resolution) and the paired ratio of the two;
#  - console relay: BYTES through the VNC console session against Node's ws,
#    both whole processes alternated over PAIRS pairs, with client CPU per GB
#    and peak memory.
# The protocol and cipher that each side negotiated, as the server saw them,
# are printed beside each row.
# usage: bench/proxmox-client.sh [READS] [BYTES] [CONCURRENT] [PAIRS]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
READS=${1:-400}
BYTES=${2:-100000000}
CONCURRENT=${3:-1000}
PAIRS=${4:-7}

cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bench_proxmox_client bench_proxmox_bench_server >/dev/null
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

# One curl configuration: $1 reads of (cluster status + node status), or with
# $2 = shared, one cluster status and $1 node statuses.
curl_config() {
    {
        echo "silent"
        echo "show-error"
        echo "insecure"
        echo "no-sessionid"
        echo "http1.1"
        echo "pinnedpubkey = \"sha256//$PUBKEY\""
        echo "header = \"Authorization: PVEAPIToken=$TOKEN\""
        echo "write-out = \"%{http_code}\\n\""
        i=0
        while [ "$i" -lt "$1" ]; do
            if [ "${2:-}" != shared ] || [ "$i" -eq 0 ]; then
                echo "url = \"$URL/api2/json/cluster/status\""
                echo "output = \"/dev/null\""
            fi
            echo "url = \"$URL/api2/json/nodes/pve1/status\""
            echo "output = \"/dev/null\""
            i=$((i + 1))
        done
    } >"$T/curl.cfg"
}

now() { date +%s%N; }

# Runs one side as a whole process; sets WALL_MS, RSS_MB, CPU_MS and appends what the
# process printed to $T/<side>.out.
run_side() { # $1: side name, rest: command
    side=$1
    shift
    start=$(now)
    /usr/bin/time -f "%M %U %S" -o "$T/time" "$@" >>"$T/$side.out" 2>>"$T/$side.err" || echo "$side failed" >>"$T/$side.err"
    end=$(now)
    WALL_MS=$(echo "($end - $start) / 1000000" | bc -l)
    read -r rss user sys <<EOF_TIME
$(tail -1 "$T/time")
EOF_TIME
    RSS_MB=$(echo "$rss / 1024" | bc -l)
    CPU_MS=$(echo "($user + $sys) * 1000" | bc -l)
}

# Median, minimum and maximum of the numbers on standard input.
stats() {
    sort -g | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

# What the server saw of the handshakes since line $1 of its log.
handshakes_since() {
    tail -n +"$(($1 + 1))" "$T/server.err" | grep '^tls ' | sort | uniq -c |
        awk '{ printf "%s%s %s x%s", sep, $3, $4, $1; sep = "; " }'
}

# PAIRS pairs of A and B, alternating which goes first; prints the rows.
# $1 label, $2 count, then the A command up to "--", then the B command.
pairs() {
    label=$1
    count=$2
    shift 2
    a=""
    while [ "$1" != -- ]; do a="$a $1"; shift; done
    shift
    b="$*"
    : >"$T/ratios"; : >"$T/net"; : >"$T/a.ms"; : >"$T/b.ms"; : >"$T/a.mb"; : >"$T/b.mb"
    : >"$T/a.cpu"; : >"$T/b.cpu"; : >"$T/cpu.ratios"
    : >"$T/ours.out"; : >"$T/ours.err"; : >"$T/curl.out"; : >"$T/curl.err"
    p=0
    a_tls=""
    b_tls=""
    while [ "$p" -lt "$PAIRS" ]; do
        for turn in 1 2; do
            if { [ "$turn" = 1 ] && [ $((p % 2)) = 0 ]; } || { [ "$turn" = 2 ] && [ $((p % 2)) = 1 ]; }; then
                mark=$(wc -l <"$T/server.err")
                # shellcheck disable=SC2086
                run_side ours $a
                echo "$WALL_MS" >>"$T/a.ms"; echo "$RSS_MB" >>"$T/a.mb"; a_ms=$WALL_MS
                echo "$CPU_MS" >>"$T/a.cpu"; a_cpu=$CPU_MS
                [ -z "$a_tls" ] && a_tls=$(handshakes_since "$mark")
            else
                mark=$(wc -l <"$T/server.err")
                # shellcheck disable=SC2086
                run_side curl $b
                echo "$WALL_MS" >>"$T/b.ms"; echo "$RSS_MB" >>"$T/b.mb"; b_ms=$WALL_MS
                echo "$CPU_MS" >>"$T/b.cpu"; b_cpu=$CPU_MS
                [ -z "$b_tls" ] && b_tls=$(handshakes_since "$mark")
            fi
        done
        echo "$a_ms / $b_ms" | bc -l >>"$T/ratios"
        echo "$a_cpu / $b_cpu" | bc -l >>"$T/cpu.ratios"
        echo "($a_ms - $START_A) / ($b_ms - $START_B)" | bc -l >>"$T/net"
        p=$((p + 1))
    done
    printf '%s:\n' "$label"
    printf '  tollgard: %s ms per read, whole process (%s reads), peak %s MB, CPU %s ms per read\n' \
        "$(awk -v n="$count" '{ print $1 / n }' "$T/a.ms" | stats)" "$count" "$(stats <"$T/a.mb")" \
        "$(awk -v n="$count" '{ print $1 / n }' "$T/a.cpu" | stats)"
    printf '  curl:     %s ms per read, whole process (%s reads), peak %s MB, CPU %s ms per read\n' \
        "$(awk -v n="$count" '{ print $1 / n }' "$T/b.ms" | stats)" "$count" "$(stats <"$T/b.mb")" \
        "$(awk -v n="$count" '{ print $1 / n }' "$T/b.cpu" | stats)"
    printf '  CPU ratio, paired: %s\n' "$(stats <"$T/cpu.ratios")"
    printf '  ratio, paired over %s pairs: median %s whole process; %s with each side'"'"'s start-up taken off\n' \
        "$PAIRS" "$(stats <"$T/ratios")" "$(stats <"$T/net")"
    printf '  on the wire (first run): tollgard %s | curl %s\n' "$a_tls" "$b_tls"
    if [ -s "$T/ours.err" ] || grep -qv '^200$' "$T/curl.out"; then
        printf '  FAILURES: tollgard %s; curl non-200 replies %s\n' "$(head -1 "$T/ours.err")" \
            "$(grep -vc '^200$' "$T/curl.out" || true)"
    fi
}

# Each side's start-up alone: one read, whole process.
startup() {
    start_server keep
    curl_config 1
    : >"$T/s.a"; : >"$T/s.b"
    for _ in 1 2 3 4 5; do
        run_side ours "$BIN/bench_proxmox_client" status "$URL" "$PIN" "$TOKEN" 1; echo "$WALL_MS" >>"$T/s.a"
        run_side curl curl -K "$T/curl.cfg"; echo "$WALL_MS" >>"$T/s.b"
    done
    stop_server
    START_A=$(stats <"$T/s.a" | cut -d' ' -f1)
    START_B=$(stats <"$T/s.b" | cut -d' ' -f1)
    printf 'start-up: one read, whole process: tollgard %s ms, curl %s ms\n' "$(stats <"$T/s.a")" "$(stats <"$T/s.b")"
}

printf 'TLS settings: both sides verify the server by its pinned key alone and keep no TLS session\n'
printf 'between connections; HTTP/1.1; protocol and cipher as each negotiated are printed per row.\n'
startup

for mode in close keep; do
    start_server "$mode"
    curl_config "$READS"
    if [ "$mode" = close ]; then
        label="cold: node status read (2 requests, a new TLS connection each)"
    else
        label="warm: node status read (2 requests, connections kept alive)"
    fi
    pairs "$label" "$READS" "$BIN/bench_proxmox_client" status "$URL" "$PIN" "$TOKEN" "$READS" -- \
        curl -K "$T/curl.cfg"
    stop_server
done

start_server keep
curl_config "$CONCURRENT" shared
pairs "concurrency: $CONCURRENT node status reads at once ($((CONCURRENT + 1)) requests)" 1 \
    "$BIN/bench_proxmox_client" concurrent "$URL" "$PIN" "$TOKEN" "$CONCURRENT" -- \
    curl --parallel -K "$T/curl.cfg"
stop_server
printf '  tollgard reported (wall ms, failed, peak threads, peak MB), per run:\n'
sed 's/^/    /' "$T/ours.out"
printf '  (ms per read above is the whole run: 1 "read" = all %s at once)\n' "$CONCURRENT"

# Console relay, whole processes: each client receives BYTES from a server
# process of its own, timed from its start to its exit (start-up, TLS and
# WebSocket handshakes included on both sides); the two alternate over PAIRS
# pairs and the ratio is ours over Node's throughput, pair by pair. The
# server's CPU use is printed beside, so a saturated server shows.
relay() { # $1: tollgard|node; appends to $T/relay.<side>.{mbs,cpu,mb,busy}
    start_server keep
    server_before=$(awk '{print $14 + $15}' "/proc/$SERVER_PID/stat")
    start=$(now)
    if [ "$1" = tollgard ]; then
        /usr/bin/time -f "%U %S %M" -o "$T/relay.time" \
            "$BIN/bench_proxmox_client" vnc "$URL" "$PIN" "$TICKET" "$CONSOLE" "$BYTES" >"$T/relay.out"
    else
        /usr/bin/time -f "%U %S %M" -o "$T/relay.time" \
            node bench/node/vnc-client.mjs "$PORT" "$CERT" "$TICKET" "$CONSOLE" "$BYTES" >"$T/relay.out"
    fi
    end=$(now)
    server_after=$(awk '{print $14 + $15}' "/proc/$SERVER_PID/stat")
    stop_server
    read -r user sys rss <"$T/relay.time"
    seconds=$(echo "($end - $start) / 1000000000" | bc -l)
    ticks=$(getconf CLK_TCK)
    echo "$BYTES / 1000000 / $seconds" | bc -l >>"$T/relay.$1.mbs"
    echo "($user + $sys) * 1000000000 / $BYTES" | bc -l >>"$T/relay.$1.cpu"
    echo "$rss / 1024" | bc -l >>"$T/relay.$1.mb"
    echo "($server_after - $server_before) / $ticks * 100 / $seconds" | bc -l >>"$T/relay.$1.busy"
    RELAY_SECONDS=$seconds
}
if [ "$BYTES" -gt 0 ]; then
    printf 'VNC console relay (%s bytes in 64 KiB messages), whole processes, %s pairs:\n' "$BYTES" "$PAIRS"
    rm -f "$T"/relay.*
    p=0
    while [ "$p" -lt "$PAIRS" ]; do
        if [ $((p % 2)) = 0 ]; then
            relay tollgard; ours_s=$RELAY_SECONDS; relay node; node_s=$RELAY_SECONDS
        else
            relay node; node_s=$RELAY_SECONDS; relay tollgard; ours_s=$RELAY_SECONDS
        fi
        echo "$node_s / $ours_s" | bc -l >>"$T/relay.ratio"
        p=$((p + 1))
    done
    for side in tollgard node; do
        printf '  %s: %s MB/s, client CPU %s s per GB, peak %s MB; server busy %s %% of the time\n' "$side" \
            "$(stats <"$T/relay.$side.mbs")" "$(stats <"$T/relay.$side.cpu")" "$(stats <"$T/relay.$side.mb")" \
            "$(stats <"$T/relay.$side.busy")"
    done
    printf '  ratio (our throughput / Node ws), paired: %s\n' "$(stats <"$T/relay.ratio")"
fi
bench_load after
