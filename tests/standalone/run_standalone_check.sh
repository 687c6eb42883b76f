#!/usr/bin/env bash
# Runs the real standalone app on its own JACK server (dummy driver) and X display,
# with monitoring restored from its saved state, and checks what comes out of it.
#
#   run_standalone_check.sh <app> <make_standalone_settings> <jack_loopback> <note> <rate>
set -euo pipefail

# JACK keeps a registry of servers in /dev/shm that a server killed in the middle
# never leaves. Where the system allows it, the check runs in a mount namespace with
# a /dev/shm of its own, so it neither sees nor leaves such state.
namespace=$(readlink /proc/self/ns/mnt 2>/dev/null || true)
if [ -z "${VEXEL_CHECK_OUTER_NAMESPACE:-}" ]; then
    for flags in -m -rm; do
        if unshare $flags true 2>/dev/null; then
            exec unshare $flags env VEXEL_CHECK_OUTER_NAMESPACE="$namespace" bash "$0" "$@"
        fi
    done
fi
# Only ever mounted inside a namespace of our own, never over the system's /dev/shm.
if [ -n "${VEXEL_CHECK_OUTER_NAMESPACE:-}" ] && [ "$namespace" != "$VEXEL_CHECK_OUTER_NAMESPACE" ]; then
    mount -t tmpfs tmpfs /dev/shm
fi

app=$1 make_settings=$2 loopback=$3 note=$4 rate=$5
work=$(mktemp -d)
server="vexel-check"
# Stops the app before the server, each with a chance to shut down cleanly.
source "$(dirname "$0")/processes.sh"

# Clients must find our server or fail; never start one of their own.
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1 HOME=$work/home

# Waits up to 20 s for a port to show on our server.
wait_for_port() {
    for _ in $(seq 1 100); do
        if jack_lsp 2>/dev/null | grep -qx "$1"; then
            return 0
        fi
        sleep 0.2
    done
    echo "no port $1 on the JACK server"
    cat "$work"/*.log
    exit 1
}

jackd -n "$server" --no-realtime -d dummy -r 44100 -p 1024 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
pids+=($!)
wait_for_port "system:capture_1"

start_xvfb

"$make_settings" "$HOME/.config/VEXEL SAMPLER.settings" "$note"

"$app" >"$work/app.log" 2>&1 &
pids+=($!)
wait_for_port "VEXEL SAMPLER:out_1"

"$loopback" "VEXEL SAMPLER" "$rate"
