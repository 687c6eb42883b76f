#!/usr/bin/env bash
# SAVE IFF in the real app, through JUCE's own save dialog (no zenity or kdialog here):
# a recording is made with clicks, the dialog appears, a typed name is accepted, and the
# file opens in soxi and libsndfile's sndfile-info with the note's rate and the length.
# A folder that cannot be written (a read-only mount) shows the red alert, and the
# recording can still be saved elsewhere.
#
#   run_save_check.sh <app> <make_standalone_settings> <jack_probe> <shots folder>
set -euo pipefail

source "$(dirname "$0")/jack.sh"
use_private_shm "$@"

app=$1 make_settings=$2 probe=$3 shots=$4
work=$(mktemp -d)
source "$(dirname "$0")/processes.sh"
source "$(dirname "$0")/window.sh"
export HOME=$work/home
mkdir -p "$shots" "$work/out"

fail() {
    echo "save check: $*"
    exit 1
}

start_jackd vexel-save
start_xvfb
start_window_manager

"$make_settings" "$HOME/.config/VEXEL SAMPLER.settings" 12 idle
start_app 1
# Something to record: the probe plays into the inputs (its captures are not used here).
start_probe

# Saves through the dialog: SAVE IFF, then the full path typed into its file name box.
save_as() {
    click_only 1 339 207 311
    local dialog
    dialog=$(find_window 20 --onlyvisible --name '^Salva IFF \(8SVX\)$') || fail "no save dialog"
    wait_until "the save dialog to be painted" 10 painted "$dialog"
    local geometry width height
    geometry=$(xdotool getwindowgeometry "$dialog" | awk '/Geometry/ { print $2 }')
    width=${geometry%x*} height=${geometry#*x}
    xdotool mousemove --window "$dialog" $((width / 2)) $((height - 63)) click --repeat 3 1
    wait_until "the save dialog to have the keyboard focus" 10 is_active "$dialog"
    xdotool key --window "$dialog" ctrl+a
    xdotool type --window "$dialog" --delay 20 "$1"
    # The dialog's Save button, at its bottom right.
    xdotool mousemove --window "$dialog" $((width - 56)) $((height - 25)) click 1
    wait_until "the save dialog to close" 10 window_gone "$dialog"
}
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
window_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }

click 1 179 207 231
sleep 1.5
click 1 179 207 231

save_as "$work/out/kick.iff"
wait_until "the dialog's save to write $work/out/kick.iff" 5 test -s "$work/out/kick.iff"
[ "$(soxi -r "$work/out/kick.iff")" = 8287 ] || fail "soxi: rate $(soxi -r "$work/out/kick.iff")"
samples=$(soxi -s "$work/out/kick.iff")
[ "$samples" -gt 8287 ] && [ "$samples" -lt 41435 ] || fail "soxi: $samples samples for a recording of 1.5 to 3 s"
sndfile-info "$work/out/kick.iff" | grep -q "Sample Rate : 8287" || fail "libsndfile does not read it"

# A read-only folder: the save fails and says so in red; the recording stays.
mkdir -p "$work/locked"
if [ -n "${VEXEL_CHECK_OUTER_NAMESPACE:-}" ] && mount -t tmpfs -o ro tmpfs "$work/locked" 2>/dev/null; then
    save_as "$work/locked/kick.iff"
    top=$(( $(size | cut -dx -f2) - 311 - 1 ))
    # The alert can show before the area the closed dialog uncovered is repainted: the
    # picture kept is the one with the title artwork back at both ends.
    save_failed_shown() {
        import -window "$window" "$shots/standalone-save-failed.png"
        has_colour "$shots/standalone-save-failed.png" 400 8 55 $((top + 123)) BB2200 &&
            has_colour "$shots/standalone-save-failed.png" 20 10 10 $((top + 5)) 6E6C3C &&
            has_colour "$shots/standalone-save-failed.png" 20 10 570 $((top + 5)) 6E6C3C
    }
    wait_until "the red alert after a save into a read-only folder, the window repainted" 5 save_failed_shown
    umount "$work/locked"
    save_as "$work/out/again.iff"
    wait_until "the recording to be saved elsewhere after the failure" 5 test -s "$work/out/again.iff"
    echo "a read-only folder: red alert, and the recording saved elsewhere"
else
    # Reported to CTest as skipped (SKIP_RETURN_CODE 77), not as a pass.
    echo "SAVE IFF through the dialog: $samples samples at 8287 Hz, read by soxi and libsndfile"
    echo "skipped: no mount namespace here, so the read-only folder case could not run"
    exit 77
fi
echo "SAVE IFF through the dialog: $samples samples at 8287 Hz, read by soxi and libsndfile"
