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
# Wine's own errors (a failed load, a crash at start) go to a test's output, which CTest
# shows for a failing test: a process that fails before it prints anything is explained.
# The Debian wrapper's hint about wine32 is for 32-bit programs; ours are 64-bit.
export WINEDEBUG=${WINEDEBUG:-err+all,fixme-all}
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
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?

# A failure is reported as it is, never retried; what Wine was doing at that moment is
# added to the log: its processes and whether the one server of the run is still up.
if [ "$status" != 0 ]; then
    echo "Wine after the failing run (WINEPREFIX=$WINEPREFIX):"
    pgrep -a -f 'wine|\.exe' || echo "  no Wine process left"
    pgrep -x -f '.*wineserver.*' >/dev/null && echo "  the wineserver is running" || echo "  the wineserver is gone"
    # Without its display Wine falls back to a screen of its own, too small for X2.
    kill -0 "$xvfb_pid" 2>/dev/null && echo "  the display $DISPLAY is up" || echo "  the display $DISPLAY is gone"
fi
exit "$status"
