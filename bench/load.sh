# Sourced by the benchmark scripts: prints the machine's load average (over 1,
# 5 and 15 minutes) before and after a run, so that each figure can be read
# against how busy the machine was while it was taken.
bench_load() {
    printf 'machine load %s: %s (%s processors)\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
}
