#!/bin/sh
# Builds the bench preset and polls a Proxmox VE node's detail page with 500
# guests and 40 tasks, in an offscreen window with Qt Quick's software
# renderer, the service answering at once: for the overview, guests and tasks
# panels, the time to apply a poll and the longest UI-thread stall while it
# and the frames after it run (median and range; target under 16 ms).
# Usage: bench/proxmox-detail.sh [guests, 500] [polls, 9]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bench_proxmox_detail >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
QT_QPA_PLATFORM=offscreen QSG_RHI_BACKEND=software build/bench/bench/bench_proxmox_detail "${1:-500}" "${2:-9}"
bench_load after
