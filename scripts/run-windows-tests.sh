#!/usr/bin/env bash
# Runs the Windows build's tests with CTest under Wine in the throwaway Wine prefix named
# by WINEPREFIX (inside the build folder), on a private Xvfb display with a window
# manager, so that the app's window can be seen and nothing shows on a real screen. One
# Wine server is kept running for the whole run and warmed up first, so that each test
# starts in a fraction of a second instead of several; it is stopped at the end.
#
#   run-windows-tests.sh <build folder> [<jobs> [CTest options...]]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$1 jobs=${2:-2}
: "${WINEPREFIX:?WINEPREFIX must name the throwaway prefix}"
export WINEDEBUG=${WINEDEBUG:--all}
# No prompts for Wine's .NET and browser add-ons while the prefix is created.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

work=$(mktemp -d)
source "$root/tests/standalone/processes.sh"
finish() {
    wineserver -k 2>/dev/null || true
    stop_processes
}
trap finish EXIT

# Wine's desktop process picks its display driver when it starts: the display comes first.
start_xvfb
start_window_manager

mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -p
wine cmd /c exit >/dev/null 2>&1 || { echo "wine does not start in $WINEPREFIX" >&2; exit 1; }

shift $(($# < 2 ? $# : 2))
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
