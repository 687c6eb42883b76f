#!/usr/bin/env bash
# The LV2 hosted headless by jalv on a private JACK server (dummy driver): the plug-in,
# idle in a host, passes the audio our client plays through, which the client captures.
#
#   run_jalv_check.sh <folder holding the LV2 bundle> <LV2 URI> <jack_loopback>
set -euo pipefail

# JACK keeps a registry in /dev/shm that a killed server never clears: a private one
# where the system allows it (as in run_standalone_check.sh).
namespace=$(readlink /proc/self/ns/mnt 2>/dev/null || true)
if [ -z "${VEXEL_CHECK_OUTER_NAMESPACE:-}" ]; then
    for flags in -m -rm; do
        if unshare $flags true 2>/dev/null; then
            exec unshare $flags env VEXEL_CHECK_OUTER_NAMESPACE="$namespace" bash "$0" "$@"
        fi
    done
fi
if [ -n "${VEXEL_CHECK_OUTER_NAMESPACE:-}" ] && [ "$namespace" != "$VEXEL_CHECK_OUTER_NAMESPACE" ]; then
    mount -t tmpfs tmpfs /dev/shm
fi

lv2=$1 uri=$2 loopback=$3
work=$(mktemp -d)
source "$(dirname "$0")/processes.sh"

export JACK_DEFAULT_SERVER=vexel-jalv-server JACK_NO_START_SERVER=1 HOME=$work/home LV2_PATH=$lv2
mkdir -p "$HOME"

wait_for_port() {
    for _ in $(seq 1 100); do
        jack_lsp 2>/dev/null | grep -qx "$1" && return 0
        sleep 0.2
    done
    echo "no port $1 on the JACK server, which has:"
    jack_lsp 2>&1 || true
    cat "$work"/*.log
    exit 1
}

jackd -n vexel-jalv-server --no-realtime -d dummy -r 44100 -p 1024 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
pids+=($!)
wait_for_port "system:capture_1"

# jalv quits when its standard input ends: it reads from a FIFO held open here.
mkfifo "$work/commands"
exec 7<>"$work/commands"
jalv -x -n vexel-jalv "$uri" <"$work/commands" >"$work/jalv.log" 2>&1 &
pids+=($!)
wait_for_port "vexel-jalv:audio_out_1"

"$loopback" vexel-jalv 0 audio_in_1 audio_in_2 audio_out_1
