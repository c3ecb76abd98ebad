#!/bin/sh
# Starts the application without a display, lets it show its window, asks it
# to quit the way a session logout does, and expects a clean exit.
set -eu
app=$1
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
home=$(mktemp -d)
export HOME="$home"
trap 'rm -rf "$home"' EXIT

"$app" >"$home/out.log" 2>&1 &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the application ended on its own:"; cat "$home/out.log"; exit 1
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "exit status $status:"; cat "$home/out.log"; exit 1
fi
if grep -E "ERROR: AddressSanitizer|runtime error:|QQmlApplicationEngine failed" "$home/out.log"; then
    exit 1
fi
