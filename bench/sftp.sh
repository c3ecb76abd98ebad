#!/bin/sh
# Builds the bench preset and compares SFTP download and upload of one big
# file (default 200 MB) between the SFTP service and the OpenSSH client
# (sftp -b) on the same loopback sshd: whole processes on both sides,
# alternated over several pairs (default 7), with the median and range of the
# paired throughput ratios; once with sftp held to the key exchange and cipher
# libssh negotiated (printed), once with sftp's own defaults.
# Usage: bench/sftp.sh [megabytes] [pairs]   (needs root, for the test account)
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
nice cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_sftp_transfer
"$BENCH_BIN"/bench_sftp_transfer "${1:-200}" "${2:-7}"
bench_load after
