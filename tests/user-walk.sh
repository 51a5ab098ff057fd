#!/usr/bin/env bash
# The client tried as a new user would, from outside: the built program under the X server
# and tray host that tests/with-display.sh provides, a stand-in page for the chat service,
# a fresh HOME, and stand-ins for killall and pkill first on PATH.
#   user-walk.sh CLIENT_EXECUTABLE OUTPUT_FOLDER
# Walks: splash, window after the load, close to the tray, open from the tray icon, quit
# from the tray menu, start again at the stored size and position. A screenshot of each
# step goes to OUTPUT_FOLDER/user-walk/ for a person to look at.
set -uo pipefail

client=$1
shots=$2/user-walk
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
helper=$here/user-walk.py
mkdir -p "$shots"
rm -f "$shots"/*.png

work=$(mktemp -d)
server_pid=""
client_pid=""
cleanup() {
    [[ -n "$client_pid" ]] && kill "$client_pid" 2>/dev/null
    [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "user-walk: FAIL: $*" >&2; exit 1; }
step() { echo "user-walk: $*"; }

wait_for() { # wait_for SECONDS COMMAND...: polls COMMAND every 100 ms
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

screenshot() { import -window root "$shots/$1.png" || fail "no screenshot $1"; }

# --- the page, the home, the stand-ins -------------------------------------------------
/usr/bin/python3 "$helper" serve "$work/port" &
server_pid=$!
wait_for 15 test -s "$work/port" || fail "the page server did not start"
port=$(cat "$work/port")

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
settings=$XDG_CONFIG_HOME/UlvoSoft/UlvoChat.conf

mkdir "$work/stubs"
for command in killall pkill; do
    printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$command" "$work/stub-calls" >"$work/stubs/$command"
    chmod +x "$work/stubs/$command"
done
export PATH=$work/stubs:$PATH
export QTWEBENGINE_CHROMIUM_FLAGS="--proxy-server=http://127.0.0.1:$port --proxy-bypass-list=<-loopback>;127.0.0.1 --disable-gpu"

# --- what can be seen from outside -----------------------------------------------------
windows() { /usr/bin/python3 "$helper" windows "$client_pid"; }
window_sized() { windows | awk -v w="$1" -v h="$2" '$6 == "window" && $2 == w && $3 == h { print $1; found = 1 } END { exit !found }'; }
no_window_sized() { ! window_sized "$1" "$2"; }
window_at() { windows | awk -v w="$1" -v h="$2" -v x="$3" -v y="$4" '$2 == w && $3 == h && $4 == x && $5 == y { found = 1 } END { exit !found }'; }
# The start-up balloon is a tooltip-typed window of its own; it goes after 5 s.
no_windows() { ! windows | grep -qv ' tooltip$'; }
menu_open() { windows | grep -q ' popup$'; }
client_running() { kill -0 "$client_pid" 2>/dev/null; }
client_ended() { ! client_running; }
tray_icon() { /usr/bin/python3 "$helper" tray-icon "$client_pid"; }
settings_hold() { grep -qxF "size=@Size($1 $2)" "$settings" && grep -qxF "pos=@Point($3 $4)" "$settings"; }

start_client() { # start_client RUN: the client from the folder that holds ui/ and lib/
    (cd "$source_dir" && exec "$client" "$@") >"$work/client-$run.out" 2>"$work/client-$run.err" &
    client_pid=$!
}

click_tray_icon() { # click_tray_icon BUTTON
    local position
    wait_for 20 tray_icon || fail "no tray icon of the client in the tray host"
    position=$(tray_icon)
    # shellcheck disable=SC2086
    xdotool mousemove $position click "$1"
}

quit_from_tray_menu() {
    click_tray_icon 3
    wait_for 20 menu_open || fail "the tray menu did not open: $(windows)"
    screenshot "$1"
    # With no entry current, Up goes to the menu's last entry: "Quit".
    xdotool key Up
    xdotool key Return
    wait_for 30 client_ended || fail "the client did not end after Quit"
    wait "$client_pid"
    local status=$?
    client_pid=""
    [[ $status -eq 0 ]] || fail "the client ended with status $status after Quit"
}

# --- first start -----------------------------------------------------------------------
run=1
step "start: the splash comes up"
start_client
wait_for 30 window_sized 360 360 || fail "no 360x360 splash mapped"
screenshot 01-splash

step "the page loads: the 800x600 window comes up, the splash goes"
wait_for 60 window_sized 800 600 || fail "no 800x600 window mapped after the load"
wait_for 10 no_window_sized 360 360 || fail "the splash is still mapped after the load"
grep -qx 100 "$work/client-$run.out" || fail "no load progress of 100 on standard output"
window=$(window_sized 800 600)
screenshot 02-window

step "closing the window: it goes to the tray, the program stays"
/usr/bin/python3 "$helper" close "$window" || fail "could not send WM_DELETE_WINDOW"
wait_for 10 no_windows || fail "the window is still mapped after closing it"
client_running || fail "the client ended when its window was closed"
wait_for 10 settings_hold 800 600 50 50 || fail "size and pos not stored on close: $(cat "$settings" 2>&1)"
screenshot 03-closed-to-tray

step "left click on the tray icon: the window comes back"
click_tray_icon 1
wait_for 20 window_sized 800 600 || fail "the window did not come back from the tray icon"
window=$(window_sized 800 600)
screenshot 04-opened-from-tray

step "the user moves and resizes the window, then quits from the tray menu"
xdotool windowsize "$window" 900 700 windowmove "$window" 120 80
wait_for 10 window_at 900 700 120 80 || fail "the window did not take 900x700 at 120,80"
quit_from_tray_menu 05-tray-menu
grep -qxF "killall overlay.py" "$work/stub-calls" || fail "Quit did not run killall overlay.py"
grep -qxF "pkill -9 -f overlaycheck.py" "$work/stub-calls" || fail "Quit did not run pkill -9 -f overlaycheck.py"
settings_hold 900 700 120 80 || fail "size and pos of the quit not stored: $(cat "$settings")"

# --- second start: the stored place ----------------------------------------------------
run=2
step "start again: the window comes back at 900x700, at 120,80"
start_client
wait_for 60 window_sized 900 700 || fail "the window did not come back at the stored size: $(windows)"
window_at 900 700 120 80 || fail "the window is not at the stored position: $(windows)"
wait_for 10 no_window_sized 360 360 || fail "the splash is still mapped after the load"
screenshot 06-restored
quit_from_tray_menu 07-tray-menu-again
[[ $(grep -c . "$work/stub-calls") -eq 4 ]] || fail "expected two calls per quit: $(cat "$work/stub-calls")"

step "done; screenshots in $shots"
echo "user-walk: PASS"
