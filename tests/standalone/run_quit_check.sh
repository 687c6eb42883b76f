#!/usr/bin/env bash
# Starts the standalone app with a damaged plug-in state in its settings file (cut in
# half, or random bytes), which it must ignore and run with its defaults; then ends it
# with SIGTERM (a desktop logging out) or SIGINT, which must work like closing its
# window: exit status 0 and the app's own plug-in state saved in the settings file.
#
#   run_quit_check.sh <app> <make_standalone_settings> <TERM|INT> <truncated|random>
set -euo pipefail

app=$1 make_settings=$2 signal=$3 damage=$4
work=$(mktemp -d)
source "$(dirname "$0")/processes.sh"

# No audio server is needed; the app must not start one either.
export HOME=$work/home JACK_DEFAULT_SERVER=vexel-none JACK_NO_START_SERVER=1
start_xvfb

settings="$HOME/.config/VEXEL SAMPLER.settings"
"$make_settings" "$settings" 20 "$damage"
damaged=$(grep -o 'name="filterState" val="[^"]*"' "$settings")

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

if ! window=$(find_window 30 --name '^VEXEL SAMPLER$'); then
    echo "the app's window did not appear with a $damage plug-in state"
    cat "$work/app.log"
    exit 1
fi
wait_until "the app's window to be painted with a $damage plug-in state" 10 painted "$window"
kill -0 "$app_pid" 2>/dev/null || { echo "the app died with a $damage plug-in state"; cat "$work/app.log"; exit 1; }

kill -"$signal" "$app_pid"
for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
    echo "the app is still running 10 s after SIG$signal"
    exit 1
fi
status=0
wait "$app_pid" || status=$?
[ "$status" -eq 0 ] || { echo "the app exited with status $status after SIG$signal"; exit 1; }

# Had the plug-in state not been saved, the file would still hold the damaged one.
saved=$(grep -o 'name="filterState" val="[^"]*"' "$settings" || true)
if [ -z "$saved" ] || [ "$saved" = "$damaged" ]; then
    echo "SIG$signal did not save the plug-in state"
    exit 1
fi
echo "a $damage plug-in state was ignored; SIG$signal: clean exit, the app's own state saved"
