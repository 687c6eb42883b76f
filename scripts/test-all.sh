#!/usr/bin/env bash
# `make test`: every phase of the test run, each through its own make target, and a table
# of their times and results at the end, so that every run shows where its time went.
#
# After the build, two lanes run side by side: the Linux build's tests (mostly checks of
# real programs that wait on JACK, a display and the trackers in real time, one at a time)
# and the other builds with their tests (the sanitizers, ThreadSanitizer, Windows), which
# keep the cores busy meanwhile. Every check is written to hold on a loaded machine (make
# test-stress proves it), so the lanes only share the cores. Each phase's output is printed
# whole when it ends. A phase that fails does not stop the phases that do not need it; the
# run fails if any phase failed or was skipped.
#
#   test-all.sh        (run from the repository root, as `make test` does)
set -uo pipefail

make_cmd=${MAKE:-make}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# phase LANE NAME NEEDS TARGET: runs `make TARGET` unless the phase NEEDS (or "-") failed
# in this lane; writes "NAME|seconds|result" to the lane's table.
phase() {
    local lane=$1 name=$2 needs=$3 target=$4 start status result
    if [ "$needs" != - ] && grep -q "^$needs|.*|\(FAILED\|skipped\)" "$logs/$lane.table" 2>/dev/null; then
        echo "$name|0|skipped: $needs failed" >>"$logs/$lane.table"
        return
    fi
    start=$(date +%s)
    echo "=== $name (make $target) started"
    "$make_cmd" --no-print-directory "$target" >"$logs/$lane.out" 2>&1
    status=$?
    result=ok
    [ "$status" = 0 ] || result="FAILED (exit $status)"
    # One phase's output at a time, whole.
    {
        flock 9
        echo "=== $name (make $target): $result after $(($(date +%s) - start)) s"
        cat "$logs/$lane.out"
    } 9>"$logs/print.lock"
    echo "$name|$(($(date +%s) - start))|$result" >>"$logs/$lane.table"
}

run_start=$(date +%s)
phase main "build" - build

if grep -q "^build|.*|ok" "$logs/main.table"; then
    phase main "tests" "build" test-main &
else
    echo "tests|0|skipped: build failed" >>"$logs/main.table"
fi

(
    phase other "sanitizer build" - sanitize-build
    phase other "sanitizer tests" "sanitizer build" test-sanitize
    phase other "fuzzers" "sanitizer build" fuzz-smoke
    phase other "ThreadSanitizer" - test-tsan
    phase other "Windows build" - windows-all
    phase other "Windows tests" "Windows build" test-windows
) &
wait
total=$(($(date +%s) - run_start))

echo
echo "The phases (after the build, the tests ran beside the other phases, which ran in turn):"
printf '%-18s %8s  %s\n' "phase" "time" "result"
failed=0
while IFS='|' read -r name seconds result; do
    printf '%-18s %5d:%02d  %s\n' "$name" $((seconds / 60)) $((seconds % 60)) "$result"
    [ "$result" = ok ] || failed=$((failed + 1))
done < <(cat "$logs/main.table" "$logs/other.table")
printf '%-18s %5d:%02d  %s\n' "total" $((total / 60)) $((total % 60)) "$([ "$failed" = 0 ] && echo ok || echo "FAILED: $failed phase(s)")"

[ "$failed" = 0 ]
