#!/usr/bin/env bash
# Runs each fuzz target for a while from the committed seed corpus and prints how many
# inputs it ran. Usage: run-fuzzers.sh BUILD_DIR SECONDS TARGET...
# New inputs a target finds go to BUILD_DIR/fuzz-corpus/TARGET (kept between runs), what
# makes one fail to BUILD_DIR/fuzz-crashes/. Any failure fails the run.
set -euo pipefail

build_dir=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0

mkdir -p "$build_dir/fuzz-crashes"

# One target for its time; prints its line (and its log's end when it failed).
fuzz_one() {
    local target=$1 corpus="$build_dir/fuzz-corpus/$1" log="$build_dir/fuzz-crashes/$1.log" runs
    mkdir -p "$corpus"
    # A state may be as large as the largest take (about 1 MB); the other inputs stay small.
    local extra=()
    [ "$target" = fuzz_state ] && extra=(-max_len=1100000 -dict="$root/tests/fuzz/state.dict")

    if "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build_dir/fuzz-crashes/$target-" ${extra[@]+"${extra[@]}"} \
        "$corpus" "$root/tests/fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
        echo "fuzz: $target ran $runs inputs in ${seconds} s, found nothing"
    else
        echo "fuzz: $target FAILED; its log, $log:"
        tail -n 60 "$log"
        return 1
    fi
}

# As many targets at a time as there are jobs (JOBS, by default the cores): each still
# gets a core for its whole time. Their lines are printed in the order given.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pids=() running=0
for target in "$@"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_one "$target" >"$out/${#pids[@]}" 2>&1 &
    pids+=($!)
    running=$((running + 1))
done

for i in "${!pids[@]}"; do
    wait "${pids[i]}" || status=1
    cat "$out/$i"
done

exit $status
