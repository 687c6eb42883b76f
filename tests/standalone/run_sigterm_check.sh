#!/usr/bin/env bash
# SIGTERM (a desktop logging out) must end the standalone app the way closing its window
# does: exit status 0, with its settings file and the plug-in state written.
#
#   run_sigterm_check.sh <app> <make_standalone_settings>
set -euo pipefail

app=$1 make_settings=$2
work=$(mktemp -d)
source "$(dirname "$0")/processes.sh"

# No audio server is needed; the app must not start one either.
export HOME=$work/home JACK_DEFAULT_SERVER=vexel-none JACK_NO_START_SERVER=1

start_xvfb

settings="$HOME/.config/VEXEL SAMPLER.settings"
"$make_settings" "$settings" 20

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

if ! timeout 30 xdotool search --sync --name '^VEXEL SAMPLER$' >/dev/null; then
    echo "the app's window did not appear"
    cat "$work/app.log"
    exit 1
fi

# Whatever is in the file now, the app must write it again on the way out.
rm -f "$settings"
kill -TERM "$app_pid"

status=0
for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
    echo "the app is still running 10 s after SIGTERM"
    exit 1
fi
wait "$app_pid" || status=$?

if [ "$status" -ne 0 ]; then
    echo "the app exited with status $status after SIGTERM"
    exit 1
fi
if ! grep -q 'name="filterState"' "$settings" 2>/dev/null; then
    echo "the settings file with the plug-in state was not written"
    exit 1
fi
echo "SIGTERM: clean exit, settings and plug-in state saved"
