#!/bin/sh
# Builds the bench preset and compares printing a base64 text (default 50 MB)
# in the SSH console page (session, bridge, xterm.js in Qt WebEngine, until
# the terminal has drawn it all) with OpenSSH's ssh writing into a pipe, on
# the same loopback sshd; prints MB/s, the ratio and peak memory.
# Usage: bench/terminal.sh [megabytes]   (needs root, for the test account)
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_terminal_page
exec build/bench/bench/bench_terminal_page "${1:-50}"
