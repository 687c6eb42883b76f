#!/usr/bin/env bash
# The built vexel-sample on a file made by sox: the IFF it writes opens in soxi with the
# note's rate and the right length, and the exit codes are 0, 1 and 2 as documented.
#
#   run_cli_check.sh <vexel-sample>
set -euo pipefail

tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

sox -n -r 48000 -c 2 -b 16 tone.wav synth 2 sine 440 sine 660 vol 0.8

"$tool" --note C3 --clock ntsc tone.wav >out.txt
grep -q "^tone.iff: C3, 16726 Hz, 33452 samples, 2.00 s$" out.txt || { echo "unexpected report:"; cat out.txt; exit 1; }
# The IFF header holds the rate rounded to whole hertz.
[ "$(soxi -r tone.iff)" = 16727 ] || { echo "soxi: rate $(soxi -r tone.iff)"; exit 1; }
[ "$(soxi -s tone.iff)" = 33452 ] || { echo "soxi: $(soxi -s tone.iff) samples"; exit 1; }

status=0
"$tool" tone.wav missing.wav 2>err.txt >/dev/null || status=$?
[ "$status" = 1 ] || { echo "an existing output and a missing input: exit $status, not 1"; exit 1; }
[ "$(wc -l <err.txt)" = 2 ] || { echo "expected one line per failed input:"; cat err.txt; exit 1; }

status=0
"$tool" --limit amiga tone.wav 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "a bad option: exit $status, not 2"; exit 1; }
echo "vexel-sample: soxi reads its IFF, exit codes as documented"
