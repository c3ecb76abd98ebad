# Sourced by the benchmark scripts: prints the machine's load average (over 1,
# 5 and 15 minutes) before and after a run, so that each figure can be read
# against how busy the machine was while it was taken.
bench_load() {
    printf 'machine load %s: %s (%s processors)\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
}

# The preset a script builds and runs: the bench preset, or another that
# builds the benchmarks too (BENCH_PRESET=optimised reuses that tree, with the
# assertions it keeps on).
BENCH_PRESET=${BENCH_PRESET:-bench}
BENCH_BIN=build/$BENCH_PRESET/bench

# Runs a command on a private D-Bus session with a gnome-keyring secret
# service (its keyring under the $HOME and $XDG_DATA_HOME in force, unlocked)
# and returns its status. Set the environment in a subshell around the call.
bench_with_secrets() {
    env -u DBUS_SESSION_BUS_ADDRESS dbus-run-session -- sh -c '
        printf %s bench | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
        daemon=$!
        tries=0
        until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
              org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
            tries=$((tries + 1)); [ $tries -gt 100 ] && { echo "secret service did not start" >&2; exit 1; }
            sleep 0.1
        done
        status=0
        "$@" || status=$?
        kill $daemon; wait $daemon 2>/dev/null
        exit $status
    ' sh "$@"
}
