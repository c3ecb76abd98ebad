#!/bin/sh
# Builds the bench preset and runs the endpoint detail page of a Windows host
# whose six reads each answer after a delay (default 1 s): the poll's wall
# time against one delay (the reads run side by side) and the longest
# UI-thread stall while the page is polled and drawn (target under 16 ms),
# then pushes and pops the page 100 times with its reads pending; under
# heaptrack, what is still allocated at the end after 10 and after 100 rounds.
# Usage: bench/detail-page.sh [polls, 7] [delay ms, 1000] [push-pop rounds, 100]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_detail_page >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen QSG_RHI_BACKEND=software
bench="$BENCH_BIN"/bench_detail_page
"$bench" "${1:-7}" "${2:-1000}" "${3:-100}"
# What a process of Qt leaves allocated at exit is not zero; what matters is
# whether it grows with the rounds, so heaptrack runs 10 rounds and then the
# full count, and both totals are printed.
if command -v heaptrack >/dev/null; then
    for rounds in 10 "${3:-100}"; do
        echo "== under heaptrack: 1 poll, then $rounds pushes and pops"
        rm -f "$runtime"/detail.*
        heaptrack -o "$runtime/detail" "$bench" 1 "${2:-1000}" "$rounds" >"$runtime/run.log" 2>&1
        heaptrack_print "$runtime"/detail.* 2>/dev/null |
            grep -E "^(peak heap memory consumption|total memory leaked|calls to allocation functions)" || true
    done
fi
bench_load after
