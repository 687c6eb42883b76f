#!/usr/bin/env bash
# The JACK server goes away under the monitoring standalone app (killed, as a crash
# would), and comes back: the app must keep running throughout and still quit cleanly.
# Whether its ports come back by themselves is reported, not required (JUCE's JACK
# device does not reconnect; the device is re-opened from the app's audio settings).
#
#   run_jack_loss_check.sh <app> <make_standalone_settings>
set -euo pipefail

source "$(dirname "$0")/jack.sh"
use_private_shm "$@"

app=$1 make_settings=$2
work=$(mktemp -d)
source "$(dirname "$0")/processes.sh"
export HOME=$work/home

fail() {
    echo "JACK loss check: $*"
    tail -5 "$work/app.log"
    exit 1
}

start_jackd vexel-loss
jackd_pid=${pids[-1]}
start_xvfb
"$make_settings" "$HOME/.config/VEXEL SAMPLER.settings" 12

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for_port "VEXEL SAMPLER:out_1"
sleep 1

kill -KILL "$jackd_pid"
wait "$jackd_pid" 2>/dev/null || true
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "the app died when the JACK server went away"

start_jackd vexel-loss
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "the app died when the JACK server came back"
if jack_lsp 2>/dev/null | grep -qx "VEXEL SAMPLER:out_1"; then
    echo "the app's JACK ports came back by themselves"
else
    echo "the app's JACK ports did not come back by themselves (re-open the device in its audio settings)"
fi

kill -INT "$app_pid"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "the app exited with status $status after losing its server"
echo "the app survived the JACK server going away and coming back, and quit cleanly"
