#!/usr/bin/env bash
# The JACK server goes away under the standalone app (killed, as a crash would) while it
# records, and comes back: the app keeps running and says "AUDIO DEVICE LOST:
# RECONNECTING"; within 10 s of the server's return its ports are back, connected again,
# and the monitored stream is the 8-bit stream once more; the recording made before the
# loss is kept (STOP REC opens the sample view and PLAY gives it back); it quits cleanly.
# A screenshot of the window while the server is away goes to <shots folder>.
#
#   run_jack_loss_check.sh <app> <make_standalone_settings> <jack_probe> <shots folder>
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
    echo "JACK loss check: $*"
    tail -5 "$work"/app*.log
    exit 1
}

near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= b * t) }'; }

check_stream() {
    local line
    line=$(probe_line)
    [ "$(field offgrid "$line")" = 0 ] || fail "$1: values off the 1/127 grid ($line)"
    near "$(field changes "$line")" 16574 0.02 || fail "$1: $line, not 16574 ticks a second"
}

start_jackd vexel-loss
jackd_pid=${pids[-1]}
start_xvfb
start_window_manager
# C3: a playback at 16574 Hz keeps the sawtooth's falls steep enough for the probe.
"$make_settings" "$HOME/.config/VEXEL SAMPLER.settings" 24

start_app 1
start_probe
check_stream "before the loss"
height1=$(size); height1=${height1#*x}

# RECORD for three seconds, then the server goes.
click 1 179 207 231
sleep 3
kill -KILL "$jackd_pid"
wait "$jackd_pid" 2>/dev/null || true
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "the app died when the JACK server went away"
import -window "$window" "$shots/standalone-device-lost.png"

# STOP REC while the device is away: the take is what was recorded before the loss.
click 1 179 207 231
height2=$(size); height2=${height2#*x}
[ $((height2 - height1)) = 80 ] || fail "STOP REC after the loss: the window grew from $height1 to $height2 rows, not by 80"

start_jackd vexel-loss
back=$(date +%s)
for _ in $(seq 1 50); do
    jack_lsp 2>/dev/null | grep -qx "VEXEL SAMPLER:out_1" && break
    sleep 0.2
done
jack_lsp 2>/dev/null | grep -qx "VEXEL SAMPLER:out_1" || fail "the app's ports did not come back within 10 s"
echo "the app's JACK ports came back $(($(date +%s) - back)) s after the server"
kill -0 "$app_pid" 2>/dev/null || fail "the app died when the JACK server came back"

# Monitoring flows again (the window's MONITOR is still on): the 8-bit stream.
start_probe
check_stream "after the server came back"

# PLAY: the recording made before the loss, at its own rate, keeps the sawtooth's falls.
click 1 259 207 311
line=$(probe_line)
near "$(field wraps "$line")" 1159 0.05 || fail "PLAY after the loss: $line, not the recording made before it"

kill -INT "$app_pid"
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || fail "the app exited with status $status after losing its server"
echo "the app said it lost its JACK server, found it again, monitors the 8-bit stream, kept its recording and quit cleanly"
