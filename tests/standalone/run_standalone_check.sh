#!/usr/bin/env bash
# Runs the real standalone app on its own JACK server (dummy driver) and X display,
# with monitoring restored from its saved state, and checks what comes out of it.
#
#   run_standalone_check.sh <app> <make_standalone_settings> <jack_loopback> <note> <rate>
set -euo pipefail

app=$1 make_settings=$2 loopback=$3 note=$4 rate=$5
work=$(mktemp -d)
server="vexel-check-$$"
display=$(( 100 + $$ % 400 ))
pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill -INT "$pid" 2>/dev/null || true; done
    sleep 1
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

export JACK_DEFAULT_SERVER=$server HOME=$work/home
jackd -n "$server" --no-realtime -d dummy -r 44100 -p 1024 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
pids+=($!)
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)

"$make_settings" "$HOME/.config/VEXEL SAMPLER.settings" "$note"

sleep 1
DISPLAY=":$display" "$app" >"$work/app.log" 2>&1 &
pids+=($!)

for _ in $(seq 1 100); do
    if jack_lsp 2>/dev/null | grep -q "^VEXEL SAMPLER:out_1$"; then
        break
    fi
    sleep 0.2
done

if ! jack_lsp 2>/dev/null | grep -q "^VEXEL SAMPLER:out_1$"; then
    echo "the app did not appear on the JACK server"
    cat "$work/app.log" "$work/jackd.log"
    exit 1
fi

"$loopback" "VEXEL SAMPLER" "$rate"
