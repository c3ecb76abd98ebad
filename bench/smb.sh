#!/bin/sh
# Builds the bench preset and compares the SMB client service with smbclient:
# download and upload of a 200 MB file on a loopback Samba started by the
# benchmark, median of repeated runs, throughput ratio and peak memory.
# Usage: bench/smb.sh [rounds]   (needs root, to start smbd)
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8 --target bench_smb
exec build/bench/bench/bench_smb "${1:-5}"
