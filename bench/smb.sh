#!/bin/sh
# Builds the bench preset and compares the SMB client service with smbclient:
# download and upload of a 200 MB file on a loopback Samba started by the
# benchmark, both as whole processes alternated over several pairs, against
# smbclient held to the same dialect and signing and against its defaults;
# the dialect and signing each used are read from the server.
# Usage: bench/smb.sh [pairs]   (needs root, to start smbd)
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_smb
"$BENCH_BIN"/bench_smb "${1:-7}"
bench_load after
