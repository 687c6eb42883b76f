#!/usr/bin/env bash
# Runs the real standalone app on its own JACK server (dummy driver) and X display,
# with monitoring restored from its saved state, and checks what comes out of it.
#
#   run_standalone_check.sh <app> <make_standalone_settings> <jack_loopback> <note> <rate>
set -euo pipefail

source "$(dirname "$0")/jack.sh"
use_private_shm "$@"

app=$1 make_settings=$2 loopback=$3 note=$4 rate=$5
work=$(mktemp -d)
# Stops the app before the server, each with a chance to shut down cleanly.
source "$(dirname "$0")/processes.sh"
export HOME=$work/home

# Clients must find our server or fail; never start one of their own.
start_jackd vexel-check

start_xvfb

"$make_settings" "$HOME/.config/VEXEL SAMPLER.settings" "$note"

"$app" >"$work/app.log" 2>&1 &
pids+=($!)
wait_for_port "VEXEL SAMPLER:out_1"

"$loopback" "VEXEL SAMPLER" "$rate"
