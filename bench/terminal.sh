#!/bin/sh
# Builds the bench preset and compares printing a base64 text (default 50 MB)
# in the SSH console page (session, bridge, xterm.js in Qt WebEngine, until
# the terminal has drawn it all) with OpenSSH's `ssh -tt` writing into a pipe
# and with xterm drawing it (under Xvfb), on the same loopback sshd; prints
# MB/s, the paired ratios (median and range) and peak memory.
# Usage: bench/terminal.sh [megabytes] [pairs]   (needs root, for the test account)
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bench_terminal_page
build/bench/bench/bench_terminal_page "${1:-50}" "${2:-5}"
bench_load after
