#!/usr/bin/env bash
# The real standalone app clicked with xdotool on a private JACK server and Xvfb display
# with a window manager, its output captured by our JACK client: MONITOR gives the 8-bit
# stream at the note's rate, a note click changes the rate, RECORD / STOP REC opens the
# sample view (the window grows by 80 rows), PLAY gives the recording back at its own
# rate, X2 doubles the window and the clicks land on the doubled controls, and after
# quitting with SIGTERM and starting again the note, clock, tracker limit, X2, monitoring
# and the take with its facts come back. Screenshots of the window at 1x and X2 go to
# <shots folder>.
#
#   run_clicked_check.sh <app> <make_standalone_settings> <jack_probe> <shots folder>
set -euo pipefail

source "$(dirname "$0")/jack.sh"
use_private_shm "$@"

app=$1 make_settings=$2 probe=$3 shots=$4
work=$(mktemp -d)
source "$(dirname "$0")/processes.sh"
source "$(dirname "$0")/window.sh"
export HOME=$work/home
mkdir -p "$shots"

fail() {
    echo "clicked check: $*"
    cat "$work"/app*.log 2>/dev/null | tail -5
    exit 1
}

start_jackd vexel-clicked
start_xvfb
start_window_manager

"$make_settings" "$HOME/.config/VEXEL SAMPLER.settings" 12 idle

near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= b * t) }'; }

start_app 1
start_probe
height1=$(size); height1=${height1#*x}

# MONITOR: the 8-bit stream at C2 PAL (8287 Hz).
click 1 99 207 231
line=$(probe_line)
[ "$(field offgrid "$line")" = 0 ] || fail "MONITOR: values off the 1/127 grid ($line)"
near "$(field changes "$line")" 8287 0.02 || fail "MONITOR: $line, not 8287 ticks a second"
import -window "$window" "$shots/standalone-1x.png"
top=$(( $(size | cut -dx -f2) - 231 - 1 ))
# The status strip's green text, the lit C2 button, the scope's trace.
has_colour "$shots/standalone-1x.png" 400 8 55 $((top + 123)) 00FF66 || fail "no green text in the status strip"
has_colour "$shots/standalone-1x.png" 30 10 60 $((top + 166)) 639FAB || fail "C2 is not lit"
has_colour "$shots/standalone-1x.png" 400 60 100 $((top + 45)) 00FF77 || fail "no trace in the scope"

# C3 (note 24, row 2, column 0): twice the rate.
click 1 74 188 231
line=$(probe_line)
near "$(field changes "$line")" 16574 0.02 || fail "C3: $line, not 16574 ticks a second"

# RECORD, wait, STOP REC: the sample view opens, 80 more rows of window.
click 1 179 207 231
sleep 1.5
click 1 179 207 231
height2=$(size); height2=${height2#*x}
[ $((height2 - height1)) = 80 ] || fail "the window grew from $height1 to $height2 rows, not by 80"

# PLAY (monitoring pauses): the recording at its own rate keeps the sawtooth's falls.
play_region=$(clicked_region 1 259 207 311)
play_shown=$(window_digest "$window" "$play_region")
click 1 259 207 311
line=$(probe_line)
near "$(field wraps "$line")" 1159 0.05 || fail "PLAY: $line, not the recorded sawtooth (1159 falls a second)"
# The recorded values reach 114/127 (0.898), the sawtooth's peak quantised.
near "$(field peak "$line")" 0.898 0.01 || fail "PLAY: $line, not the recorded values' peak of 114/127"
play_back() { [ "$(window_digest "$window" "$play_region")" = "$play_shown" ]; }
wait_until "the playback to end and PLAY to show again" 10 play_back

# X2: 1200 editor pixels wide; MONITOR at doubled coordinates turns monitoring off.
click 1 541 220 311
width=$(size); width=${width%x*}
[ "$width" = 1202 ] || fail "X2: the window is $width wide, not 1202"
import -window "$window" "$shots/standalone-x2.png"
height_x2_take=$(size | cut -dx -f2)
top=$(( height_x2_take - 622 - 1 ))
has_colour "$shots/standalone-x2.png" 60 20 120 $((top + 2 * 180 + 6)) 639FAB || fail "X2: C3 is not lit"
has_colour "$shots/standalone-x2.png" 800 120 200 $((top + 90)) 00FF77 || fail "X2: no trace in the scope"
has_colour "$shots/standalone-x2.png" 800 14 200 $((top + 2 * 133 + 2)) 00FF66 || fail "X2: no green text in the information strip"
line=$(probe_line)
[ "$(field offgrid "$line")" = 0 ] && [ "$(field changes "$line")" -gt 1000 ] || fail "monitoring did not come back after PLAY ($line)"
click 2 99 207 311
line=$(probe_line)
[ "$(field peak "$line")" = "0.0000" ] || fail "MONITOR clicked at X2 did not stop monitoring ($line)"
click 2 99 207 311

# NTSC and PROTRACKER, clicked at X2; then quit as a desktop session ending does and start
# again: the note, the clock, the tracker limit, X2, monitoring and the take all come back.
click 2 531 127 311
click 2 133 116 311
kill -TERM "$app_pid"
wait "$app_pid" || fail "the app did not quit cleanly on SIGTERM"
wait_for_client_gone "VEXEL SAMPLER"
start_app 2
start_probe
geometry=$(size)
[ "${geometry%x*}" = 1202 ] || fail "after a restart the window is ${geometry%x*} wide, not 1202 (X2)"
[ "${geometry#*x}" = "$height_x2_take" ] || fail "after a restart the window is ${geometry#*x} high, not $height_x2_take: the take's view did not come back"
line=$(probe_line)
near "$(field changes "$line")" 16727 0.02 || fail "after a restart: $line, not monitoring at C3 on the NTSC clock (16727)"
import -window "$window" "$shots/standalone-restarted-x2.png"
top=$(( ${geometry#*x} - 622 - 1 ))
has_colour "$shots/standalone-restarted-x2.png" 200 10 120 $((top + 2 * 111 + 4)) 639FAB || fail "after a restart PROTRACKER is not lit"
# The take: its waveform, and its facts (green) and UNSAVED (amber) in the second strip.
has_colour "$shots/standalone-restarted-x2.png" 900 60 130 $((top + 2 * 237 + 4)) 00FF77 || fail "after a restart the take's waveform is not drawn"
has_colour "$shots/standalone-restarted-x2.png" 300 14 400 $((top + 2 * 133 + 2)) 00FF66 || fail "after a restart the take's facts are not shown"
has_colour "$shots/standalone-restarted-x2.png" 80 14 1000 $((top + 2 * 133 + 2)) FFAA00 || fail "after a restart the take is not marked UNSAVED"
echo "clicked: monitor, note, record, play, X2 and a restart on SIGTERM with clock, limit and the take all work; screenshots in $shots"
