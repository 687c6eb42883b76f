#!/usr/bin/env bash
# The LV2's own window in a real GTK host: jalv.gtk3 (which embeds it through suil, as
# Ardour does) on a private JACK server and Xvfb display with a window manager. The
# window appears at 600 x 231; MONITOR clicked lights; X2 grows the host window to
# 1200 x 462 and X2 again shrinks it back to 600 x 231; a resize of the plug-in's window
# from outside leaves its picture as it was (nothing stretches); closing the host's
# window ends jalv with status 0.
#
#   run_jalv_gui_check.sh <folder holding the LV2 bundle> <LV2 URI> <shots folder>
set -euo pipefail

source "$(dirname "$0")/../standalone/jack.sh"
use_private_shm "$@"

lv2=$1 uri=$2 shots=$3
work=$(mktemp -d)
source "$(dirname "$0")/../standalone/processes.sh"
export HOME=$work/home
mkdir -p "$HOME" "$shots"
unset LV2_PATH

fail() {
    echo "jalv GUI check: $*"
    tail -5 "$work/jalv.log" 2>/dev/null || true
    exit 1
}

start_jackd vexel-gui-server
start_xvfb
start_window_manager

# -n: no menu bar, so the host window is the plug-in's window alone.
start_jalv() {
    LV2_PATH=$1 jalv.gtk3 -n --jack-name vexel-gui "$uri" >"$work/jalv.log" 2>&1 &
    jalv_pid=$!
    pids+=($jalv_pid)
    host=$(find_window 30 --onlyvisible --name '^VEXEL SAMPLER$') || fail "no host window"
}

# Closing the host's window (the window manager's close) ends jalv cleanly. Alt+F4 goes to
# the window that has the focus: the host window must have it before the key is sent (under
# load the window manager can still be handing it over, and the close went nowhere).
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
close_jalv() {
    xdotool windowactivate "$host" 2>/dev/null || true
    wait_until "the host window to have the focus before Alt+F4" 10 is_active "$host"
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 1 100); do
        kill -0 "$jalv_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$jalv_pid" 2>/dev/null && fail "jalv still runs 10 s after its window was closed"
    local status=0
    wait "$jalv_pid" || status=$?
    [ "$status" = 0 ] || fail "jalv exited with status $status"
}

size() { xdotool getwindowgeometry "$host" | awk '/Geometry/ { print $2 }'; }
wait_for_size() {
    for _ in $(seq 1 50); do
        [ "$(size)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2: the host window is $(size), not $1"
}
# Clicks a point and waits until the control under it shows the click.
click() {
    local around="16x12+$(($1 - 8))+$(($2 - 6))" before
    before=$(window_digest "$host" "$around")
    xdotool mousemove --window "$host" "$1" "$2" click 1
    wait_until "the click at ($1, $2) to show" 5 region_changed "$host" "$around" "$before"
}
has_colour() { convert "$1" -crop "$2x$3+$4+$5" +repage -unique-colors txt:- | grep -qi "#$6"; }

start_jalv "$lv2"
wait_for_size 600x231 "at start"
wait_until "the plug-in's window to be painted" 10 painted "$host"

# MONITOR (editor point 99, 207) lights.
click 99 207
import -window "$host" "$shots/jalv-1x.png"
has_colour "$shots/jalv-1x.png" 60 8 70 203 639FAB || fail "MONITOR clicked in the host's window did not light"

# X2 (541, 220): twice the size, and the X2 button at its doubled place switches it off.
click 541 220
wait_for_size 1200x462 "X2"
import -window "$host" "$shots/jalv-x2.png"
click 1082 440
wait_for_size 600x231 "X2 off"

close_jalv

# A size the plug-in did not ask for: a copy of the bundle that does not say its UI is
# fixed-size, so that the host lets its window be resized, as hosts did before. The
# plug-in's picture keeps its 1x layout in the top-left 600 x 231, nothing stretched.
cp -r "$lv2" "$work/resizable"
for manifest in "$work"/resizable/*/manifest.ttl; do
    sed -i 's|lv2:optionalFeature <http://lv2plug.in/ns/extensions/ui#noUserResize>|rdfs:comment "a resizable copy"|' "$manifest"
done
start_jalv "$work/resizable"
wait_for_size 600x231 "at start, resizable"
wait_until "the plug-in's window to be painted" 10 painted "$host"
import -window "$host" "$work/before.png"
xdotool windowsize "$host" 900 400
wait_for_size 900x400 "a forced resize"
wait_until "the resized window to be painted" 10 painted "$host"
import -window "$host" "$work/forced.png"
convert "$work/forced.png" -crop 600x231+0+0 +repage "$shots/jalv-forced-size.png"
# The scope's trace and the status text may move between two pictures: compare the rest.
mask="-fill black -draw 'rectangle 50,40 549,109' -draw 'rectangle 50,122 473,131'"
eval convert "$work/before.png" "$mask" "$work/a.png"
eval convert "$shots/jalv-forced-size.png" "$mask" "$work/b.png"
differing=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "after a forced resize $differing pixels of the 1x picture changed (see $shots/jalv-forced-size.png)"
close_jalv

if grep -q "natural size must be" "$work/jalv.log"; then
    echo "note: suil's size warnings: $(grep -c 'natural size must be' "$work/jalv.log")"
fi
echo "jalv.gtk3: the window opens at 600 x 231, MONITOR lights, X2 grows it to 1200 x 462 and shrinks it back, a forced size stretches nothing, closing exits 0"
