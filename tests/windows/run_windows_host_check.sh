#!/usr/bin/env bash
# Our host, built for Windows, loads the Windows VST3 under Wine: description, buses and
# parameters, processing at several rates and block sizes, automation, state round trips
# and the editor at 1x and X2. Runs on the display and Wine prefix the Windows test run
# provides.
#
#   run_windows_host_check.sh <vexel_plugin_host.exe> <VST3 module inside its bundle>
set -euo pipefail

host=$1 vst3=$2
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run the Windows tests through scripts/run-windows-tests.sh"; exit 1; }
[ -n "${WINEPREFIX:-}" ] || { echo "no WINEPREFIX: run the Windows tests through scripts/run-windows-tests.sh"; exit 1; }

[ -f "$vst3" ] || { echo "no VST3 module at $vst3"; exit 1; }
wine "$host" "$(winepath -w "$vst3")"
