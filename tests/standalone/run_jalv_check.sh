#!/usr/bin/env bash
# The LV2 hosted headless by jalv on a private JACK server (dummy driver): the plug-in,
# idle in a host, passes the audio our client plays through, which the client captures.
#
#   run_jalv_check.sh <folder holding the LV2 bundle> <LV2 URI> <jack_loopback>
set -euo pipefail

source "$(dirname "$0")/jack.sh"
use_private_shm "$@"

lv2=$1 uri=$2 loopback=$3
work=$(mktemp -d)
source "$(dirname "$0")/processes.sh"

export HOME=$work/home LV2_PATH=$lv2
mkdir -p "$HOME"


# A client named like its server would take the server's socket.
start_jackd vexel-jalv-server

# jalv quits when its standard input ends: it reads from a FIFO held open here.
mkfifo "$work/commands"
exec 7<>"$work/commands"
jalv -x -n vexel-jalv "$uri" <"$work/commands" >"$work/jalv.log" 2>&1 &
pids+=($!)
wait_for_port "vexel-jalv:audio_out_1"

"$loopback" vexel-jalv 0 audio_in_1 audio_in_2 audio_out_1
