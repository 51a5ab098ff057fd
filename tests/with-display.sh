#!/usr/bin/env bash
# Runs one command under a private Xvfb with a tray host (trayer), so that tests may run side by side.
# Both servers are stopped by their process id when the command ends.
set -uo pipefail

workdir=$(mktemp -d)
xvfb_pid=""
trayer_pid=""
cleanup() {
    [[ -n "$trayer_pid" ]] && kill "$trayer_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT

wait_for() { # wait_for SECONDS COMMAND...: polls COMMAND every 50 ms
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -nolisten unix -listen local \
    3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! wait_for 30 test -s "$workdir/display"; then
    echo "with-display: Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$(head -n1 "$workdir/display")"

trayer --edge top --align right --widthtype pixel --width 96 --heighttype pixel --height 32 \
    --SetDockType true --expand false >"$workdir/trayer.log" 2>&1 &
trayer_pid=$!
tray_owned() { xdotool search --classname trayer | grep -q .; }
if ! wait_for 30 tray_owned; then
    echo "with-display: trayer did not start" >&2; cat "$workdir/trayer.log" >&2; exit 1
fi

[[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1
export XDG_RUNTIME_DIR="$workdir/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$@"
