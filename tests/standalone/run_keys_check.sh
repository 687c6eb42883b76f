#!/usr/bin/env bash
# KEYS in the real app on a private JACK server and Xvfb display: a take is recorded with
# clicks, E opens the edit tools, KEYS is clicked, and keys are held with xdotool while
# our JACK client captures the output. Z plays the take at C2 (the sawtooth's falls at its
# recorded rate); held past the take's end, the one-shot has ended (the system's key repeats
# did not start it again); C plays it at E2; a released key's note ends; Escape turns
# KEYS off and E closes the tools again. A screenshot of a held key goes to <shots folder>.
#
#   run_keys_check.sh <app> <make_standalone_settings> <jack_probe> <shots folder>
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
    echo "keys check: $*"
    cat "$work"/app*.log 2>/dev/null | tail -5
    exit 1
}

start_jackd vexel-keys
start_xvfb
start_window_manager
"$make_settings" "$HOME/.config/VEXEL SAMPLER.settings" 12 idle

near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= b * t) }'; }
quiet() { awk -v p="$(field peak "$1")" 'BEGIN { exit !(p < 0.001) }'; }
rows() { local s; s=$(size); echo "${s#*x}"; }
rows_are() { [ "$(rows)" = "$1" ]; }

start_app 1
start_probe

# A take of the probe's sawtooth at C2 (about 1.8 s), then monitoring off.
click 1 99 207 231
click 1 179 207 231
sleep 1.5
click 1 179 207 231
click 1 99 207 311
quiet "$(probe_line)" || fail "not silent with monitoring off"

# E over the window opens the tools (70 more rows: the strip and its slices' row); then
# KEYS, in the strip's bottom band.
collapsed=$(rows)
xdotool mousemove --window "$window" 300 30 click 1
xdotool key --window "$window" e
wait_until "E to open the edit tools" 5 rows_are $((collapsed + 70))
click 1 400 372 381

xdotool keydown --window "$window" z
line=$(probe_line)
near "$(field wraps "$line")" 1159 0.05 || fail "Z held: $line, not the take at C2 (1159 falls a second)"
import -window "$window" "$shots/standalone-keys-held.png"
# Still held, the one-shot falls quiet once the take (about 1.5 s) has played; had the key's
# repeats started it again, no second would be quiet. Each capture is a second long.
quiet_now() { line=$(probe_line) && quiet "$line"; }
wait_until "a quiet second with Z held past the take's end (the note started again)" 6 quiet_now
xdotool keyup --window "$window" z

# C is E2: period 339 against C2's 428.
xdotool keydown --window "$window" c
line=$(probe_line)
near "$(field wraps "$line")" 1463 0.05 || fail "C held: $line, not the take at E2 (1463 falls a second)"
xdotool keyup --window "$window" c
sleep 0.2
quiet "$(probe_line)" || fail "C's note went on after its release"

# Escape: KEYS off, and E is the window's again.
xdotool key --window "$window" Escape
xdotool key --window "$window" e
wait_until "E to close the edit tools" 5 rows_are "$collapsed"

echo "keys: Z plays C2 and holds without restarting, C plays E2, a release ends its note, Escape gives E back"
