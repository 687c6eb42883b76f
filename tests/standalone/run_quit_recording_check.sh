#!/usr/bin/env bash
# The standalone app quit while it records: SIGTERM (a desktop logging out) in the middle
# of a recording must keep what was recorded so far in the saved plug-in state, and the
# next start must bring it back (it is saved again, whole, when that run quits).
#
#   run_quit_recording_check.sh <app> <make_standalone_settings> <jack_probe>
set -euo pipefail

source "$(dirname "$0")/jack.sh"
use_private_shm "$@"

app=$1 make_settings=$2 probe=$3
work=$(mktemp -d)
source "$(dirname "$0")/processes.sh"
source "$(dirname "$0")/window.sh"
export HOME=$work/home
settings="$HOME/.config/VEXEL SAMPLER.settings"

fail() {
    echo "quit while recording: $*"
    exit 1
}

quit_with() {
    kill -"$1" "$app_pid"
    for _ in $(seq 1 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "still running 10 s after SIG$1"
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status after SIG$1"
}

start_jackd vexel-quitrec
start_xvfb
start_window_manager

"$make_settings" "$settings" 12 idle
start_app 1
start_probe

# RECORD, then quit 1.5 s into the recording: C2 PAL takes 8287 values a second.
click 1 179 207 231
sleep 1.5
quit_with TERM
recorded=$("$make_settings" --take-values "$settings")
[ "$recorded" -gt 8287 ] && [ "$recorded" -lt 41435 ] || fail "$recorded values saved for 1.5 to 5 s of recording"

start_app 2
sleep 1
quit_with INT
again=$("$make_settings" --take-values "$settings")
[ "$again" = "$recorded" ] || fail "the next start brought back $again values of $recorded"
echo "quit 1.5 s into a recording: $recorded values saved, and brought back by the next start"
