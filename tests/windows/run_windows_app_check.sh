#!/usr/bin/env bash
# The Windows standalone app under Wine: its window opens, shows the pixel editor (the
# background artwork and the status strip's green text, checked in a screenshot kept in
# <shots folder>), and closes cleanly when the window manager closes it: the app exits
# with 0 and has saved its settings. Runs on the display and Wine prefix the Windows
# test run provides.
#
#   run_windows_app_check.sh <VEXEL SAMPLER.exe> <shots folder>
set -euo pipefail

app=$1 shots=$2
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run the Windows tests through scripts/run-windows-tests.sh"; exit 1; }
[ -n "${WINEPREFIX:-}" ] || { echo "no WINEPREFIX: run the Windows tests through scripts/run-windows-tests.sh"; exit 1; }

work=$(mktemp -d)
source "$(dirname "$0")/../standalone/processes.sh"
source "$(dirname "$0")/../standalone/window.sh"
mkdir -p "$shots"

fail() {
    echo "Windows app check: $*"
    tail -n 5 "$work/app.log" 2>/dev/null
    exit 1
}

# %APPDATA% of the prefix's user, whom Wine names after the Unix user.
settings="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/VEXEL SAMPLER/VEXEL SAMPLER.settings"
rm -f "$settings"

# Wine's helper processes inherit the app's descriptors and may outlive it: none of them
# may hold the test's output open.
wine "$app" </dev/null >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
# Polled rather than --sync: Wine makes and destroys helper windows while it starts, and a
# window that goes away in the middle of a search ends xdotool with an X error.
window=""
for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name '^VEXEL SAMPLER$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || fail "no window within 60 s"
sleep 2

shot=$shots/windows-standalone.png
import -window "$window" "$shot"
geometry=$(size)
width=${geometry%x*} height=${geometry#*x}
[ "$width" -ge 600 ] && [ "$height" -ge 231 ] || fail "the window is $geometry, smaller than the editor"

# The editor fills the bottom of the window, below the title bar, inside a 1-pixel frame.
left=$(((width - 600) / 2)) top=$((height - 231 - 1))
has_colour "$shot" 100 2 $((left + 20)) $((top + 11)) 8F8C58 || fail "no artwork: the title band's stripes are missing"
has_colour "$shot" 6 4 $((left + 2)) $((top + 28)) 6E6C3C || fail "no artwork: the title band's olive is missing"
has_colour "$shot" 400 8 $((left + 55)) $((top + 123)) 00FF66 || fail "no green text in the status strip"

# Closed as a user closes it: the window manager asks the window to close. Alt+F4 goes to
# the focused window, so the window must have the focus before the key is sent.
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
xdotool windowactivate "$window" 2>/dev/null || true
wait_until "the window to have the focus before Alt+F4" 10 is_active "$window"
xdotool key --clearmodifiers alt+F4
for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "still running 10 s after the window was closed"
wait "$app_pid" || fail "exited with $? after the window was closed"
[ -s "$settings" ] || fail "no settings saved at $settings"
echo "Windows app: window $geometry, artwork and status strip drawn, closed cleanly; $shot"
