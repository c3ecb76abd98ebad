#!/bin/sh
# Builds the bench preset and compares FTPS download and upload of one big
# file (default 200 MB) through the FTP client with curl on the same loopback
# vsftpd (TLS 1.2, one cipher suite offered), both as whole processes
# alternated over several pairs (default 7), with peak memory beside each.
# Usage: bench/ftp.sh [megabytes] [pairs]   (needs root, for vsftpd)
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_ftp_transfer
"$BENCH_BIN"/bench_ftp_transfer "${1:-200}" "${2:-7}"
bench_load after
