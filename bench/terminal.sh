#!/bin/sh
# Builds the bench preset and compares printing a base64 text (default 50 MB)
# in the SSH console page (session, bridge, xterm.js in Qt WebEngine, timed in
# the page until the frame that shows the end of it is drawn) with OpenSSH's
# `ssh -tt` writing into a pipe and with xterm drawing it (under Xvfb), on
# the same loopback sshd, then with xterm.js alone writing the same bytes from
# the page's memory; prints MB/s, the paired ratios (median and range), peak
# memory and ours split by stage over its runs against xterm.js alone. Twice:
# the page offscreen without a GPU (xterm.js draws with elements), then in a
# window on the Xvfb with OpenGL on Mesa's llvmpipe standing in for a GPU
# (xterm.js draws with WebGL).
# Usage: bench/terminal.sh [megabytes] [pairs]   (needs root, for the test account)
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_terminal_page
"$BENCH_BIN/bench_terminal_page" "${1:-50}" "${2:-9}"
bench_load between
"$BENCH_BIN/bench_terminal_page" "${1:-50}" "${2:-9}" gl
bench_load after
