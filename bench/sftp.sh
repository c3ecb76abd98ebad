#!/bin/sh
# Builds the bench preset and compares SFTP download and upload of one big
# file (default 200 MB, 3 rounds) through the SFTP service with the OpenSSH
# client (sftp -b) on the same loopback sshd, with peak memory beside each.
# Usage: bench/sftp.sh [megabytes] [rounds]   (needs root, for the test account)
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_sftp_transfer
exec build/bench/bench/bench_sftp_transfer "${1:-200}" "${2:-3}"
