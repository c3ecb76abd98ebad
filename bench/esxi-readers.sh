#!/bin/sh
# Builds the bench preset and runs the ESXi reader benchmark: the guest
# listing of a 300-machine host and a 120-device list read into records,
# beside one pass of a single regular expression over the same text, both in
# the same process. Repetitions run interleaved at random; each row gives the
# medians and the median and range of the ratios, repetition by repetition.
# Usage: bench/esxi-readers.sh [repetitions, 11]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4 --target bench_esxi_readers >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
build/bench/bench/bench_esxi_readers --benchmark_repetitions="${1:-11}" --benchmark_enable_random_interleaving=true \
    --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, statistics, sys
report = json.load(open(sys.argv[1]))
runs = {}
for b in report["benchmarks"]:
    if b.get("run_type") == "iteration":
        runs.setdefault(b["run_name"], {})[b["repetition_index"]] = (b["real_time"], b["time_unit"])
for ours, regex, what in (("ParseGuests300", "ScanGuests300", "guest listing, 300 machines"),
                          ("ParseDevices120", "ScanDevices120", "device list, 120 devices")):
    unit = runs[ours][0][1]
    ratios = [runs[ours][i][0] / runs[regex][i][0] for i in runs[ours]]
    print("%s: ours %.3f %s, one regex pass %.3f %s; ratio %.2f (%.2f-%.2f) over %d repetitions" % (
        what, statistics.median(t for t, _ in runs[ours].values()), unit,
        statistics.median(t for t, _ in runs[regex].values()), unit,
        statistics.median(ratios), min(ratios), max(ratios), len(ratios)))
PY
bench_load after
