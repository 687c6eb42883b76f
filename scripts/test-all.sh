#!/usr/bin/env bash
# `make test`: every phase of the test run in turn, each through its own make target, and
# a table of their times and results at the end, so that every run shows where its time
# went. A phase that fails does not stop the phases that do not need it (the sanitizer
# build failing skips the sanitizer tests and the fuzzers, nothing else); the run fails
# if any phase failed or was skipped.
#
#   test-all.sh        (run from the repository root, as `make test` does)
set -uo pipefail

make_cmd=${MAKE:-make}
names=() seconds=() results=()
declare -A failed=()

# phase NAME NEEDS TARGET: runs `make TARGET` unless the phase NEEDS (or "-") failed.
phase() {
    local name=$1 needs=$2 target=$3 start status result
    if [ "$needs" != - ] && [ -n "${failed[$needs]:-}" ]; then
        names+=("$name") seconds+=(0) results+=("skipped: $needs failed")
        failed[$name]=1
        return
    fi
    echo "=== $name (make $target)"
    start=$(date +%s)
    "$make_cmd" --no-print-directory "$target"
    status=$?
    result=ok
    if [ "$status" != 0 ]; then
        result="FAILED (exit $status)"
        failed[$name]=1
    fi
    names+=("$name") seconds+=($(($(date +%s) - start))) results+=("$result")
}

run_start=$(date +%s)
phase "build" - build
phase "tests" "build" test-main
phase "sanitizer build" - sanitize-build
phase "sanitizer tests" "sanitizer build" test-sanitize
phase "fuzzers" "sanitizer build" fuzz-smoke
phase "ThreadSanitizer" - test-tsan
phase "Windows build" - windows-all
phase "Windows tests" "Windows build" test-windows
total=$(($(date +%s) - run_start))

echo
printf '%-18s %8s  %s\n' "phase" "time" "result"
for i in "${!names[@]}"; do
    printf '%-18s %5d:%02d  %s\n' "${names[i]}" $((seconds[i] / 60)) $((seconds[i] % 60)) "${results[i]}"
done
printf '%-18s %5d:%02d  %s\n' "total" $((total / 60)) $((total % 60)) "$([ ${#failed[@]} = 0 ] && echo ok || echo "FAILED: ${#failed[@]} phase(s)")"

[ ${#failed[@]} = 0 ]
