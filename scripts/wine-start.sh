#!/usr/bin/env bash
# Starts a program of the Windows build under Wine: CMake's emulator for the cross build,
# so every test binary of that build (and its test listing) runs through here.
#
# Now and then Wine starts nothing at all: CI saw a test fail in 0.02 s having printed
# nothing, a few times over thousands of starts, on tests that pass on every other run.
# Every test binary prints before its first case, so a program that failed without a
# single byte of output never ran; that start, and only that one, gets one more, and the
# test's output says so with the first start's exit status. A program that printed
# anything is never run again: its failure is reported as it is.
#
#   wine-start.sh <program.exe> [arguments...]
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

wine "$@" >"$out" 2>"$err"
status=$?

if [ "$status" != 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
    echo "wine-start: Wine ran nothing of $(basename "$1") (exit $status, no output); starting it once more" >&2
    wine "$@"
    exit $?
fi

cat "$out"
cat "$err" >&2
exit "$status"
