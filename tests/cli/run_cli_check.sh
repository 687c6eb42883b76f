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
# A WAV with its loop: 0.5 s at C2 PAL is value 4144 of the 16574 kept (an even count).
# Beside its input it would replace it: refused, the input kept.
status=0
"$tool" --format wav tone.wav 2>/dev/null || status=$?
[ "$status" = 1 ] && [ "$(soxi -r tone.wav)" = 48000 ] || { echo "a WAV over its own input: exit $status"; exit 1; }
mkdir w
"$tool" --format wav --loop 0.5 --output-dir w tone.wav >out.txt
grep -q "^tone.wav: C2, 8287 Hz, 16574 samples, 2.00 s, loop from 4144 (0.50 s)$" out.txt || { echo "unexpected report:"; cat out.txt; exit 1; }
[ "$(soxi -r w/tone.wav)" = 8287 ] && [ "$(soxi -s w/tone.wav)" = 16574 ] && [ "$(soxi -b w/tone.wav)" = 8 ] \
    || { echo "soxi: $(soxi w/tone.wav)"; exit 1; }
# The same values as the IFF of the same take: sox reads them back as signed 8-bit.
"$tool" --loop 0.5 --output same.iff tone.wav >/dev/null
sox w/tone.wav -t s8 wav.s8
tail -c 16574 same.iff | cmp - wav.s8 || { echo "the WAV's values differ from the IFF's"; exit 1; }
# The loop as sndfile-info reads the smpl chunk: forward, 4144 to the last value, 16573.
info=$(sndfile-info w/tone.wav)
echo "$info" | grep -Eq "Midi Note +: 60" || { echo "no unity note 60:"; echo "$info"; exit 1; }
echo "$info" | grep -Eq "Type : +0 +Start : +4144 +End : +16573" || { echo "no loop 4144..16573:"; echo "$info"; exit 1; }
echo "vexel-sample: soxi reads its IFF and WAV, sox its WAV's values, sndfile-info its loop; exit codes as documented"
