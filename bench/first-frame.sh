#!/bin/sh
# Builds the bench preset and compares the application's start to its first
# frame with a bare Qt Quick window's (one Text in a Window of the same size),
# both whole processes alternated over pairs under one Xvfb (OpenGL on Mesa's
# llvmpipe), timed from their start; prints the median and range of the
# paired ratios, where each start-up step of ours ended, and peak memory. The
# application starts as a user's would after the first start: a throwaway
# home whose settings and demonstration endpoints the warm-up start wrote
# (each side's warm-up stays up for two seconds and quits, so the OpenGL
# driver's shader cache holds all it compiled), and a gnome-keyring secret
# service on a private D-Bus session. Target: at most 1.2 times the bare
# window. Two more floors follow the same way: the bare window with Qt
# WebEngine initialised, and the first frame's scene in stock Qt Quick
# Controls (bench/bare_window.cpp; its fonts registered as the application's
# are and its QML compiled ahead of time), what the toolkit spends on what we
# show; last, that scene against the bare window (what the stock controls
# cost on their own). Each side's CPU time until main is printed beside its
# steps.
# Usage: bench/first-frame.sh [pairs, 11]
set -eu
cd "$(dirname "$0")/.."
. bench/load.sh
bench_load before
cmake --preset "$BENCH_PRESET" -DTOLLGARD_BUILD_BENCH=ON >/dev/null
cmake --build --preset "$BENCH_PRESET" -j 4 --target bench_first_frame bench_bare_window bench_bare_web_window \
    bench_bare_scene_window >/dev/null
bin="$PWD/$BENCH_BIN/bench_first_frame"

T=$(mktemp -d)
XVFB_PID=""
cleanup() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$T"
}
trap cleanup EXIT INT TERM

# A free display number, then the server; it says it is ready through -displayfd.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$T/display" 2>"$T/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do
    [ -s "$T/display" ] && break
    sleep 0.1
done
display=":$(cat "$T/display")"

mkdir -p "$T/run" "$T/data" "$T/home" "$T/config" "$T/cache"
chmod 700 "$T/run"
(
    unset WAYLAND_DISPLAY
    export DISPLAY="$display" QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 XDG_RUNTIME_DIR="$T/run" \
        XDG_DATA_HOME="$T/data" XDG_CONFIG_HOME="$T/config" XDG_CACHE_HOME="$T/cache" HOME="$T/home"
    bench_with_secrets "$bin" "${1:-11}"
)
bench_load after
