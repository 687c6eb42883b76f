#!/usr/bin/env bash
# `make test-stress`: the flake hunt. Every check that starts a real program (the standalone
# app on JACK and Xvfb, jalv and jalv.gtk3, the editor on a desktop, the trackers, our
# plug-in host, the Windows programs under Wine, Ardour where it is installed) and the
# ThreadSanitizer stress test, each run STRESS_RUNS times (a failing check is not run
# again), while stress-ng keeps every core busy. Ends with a table of runs and failures
# per check; fails if any run failed. For the developers, not part of `make test`.
#
# Expects the builds made (the Makefile's test-stress target does that) and, from the
# Makefile, BUILD_DIR, TSAN_DIR, WIN_DIR, TSAN_OPTIONS and the Wine environment.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${STRESS_RUNS:-10}
build=${BUILD_DIR:-build} tsan=${TSAN_DIR:-build-tsan} win=${WIN_DIR:-build-windows}
logs=$(mktemp -d)

command -v stress-ng >/dev/null || { echo "test-stress: stress-ng is missing (make setup installs it)"; exit 1; }
load_pid=
finish() {
    [ -n "$load_pid" ] && kill -INT "$load_pid" 2>/dev/null && wait "$load_pid" 2>/dev/null
    rm -rf "$logs"
}
trap finish EXIT

cores=$(nproc 2>/dev/null || echo 2)
stress-ng --cpu "$cores" --cpu-load 100 --quiet &
load_pid=$!
# The load is there before the first check starts: stress-ng's workers are up.
for _ in $(seq 1 100); do
    workers=$(pgrep -c -P "$load_pid" 2>/dev/null || true)
    [ "${workers:-0}" -ge "$cores" ] && break
    sleep 0.1
done
echo "test-stress: $runs runs of each check, $cores cores kept busy by stress-ng (pid $load_pid)"

real_programs='^(Standalone\.|Lv2Bundle\.JalvPassesAudioOnJack|Lv2Bundle\.WindowInJalvGtkKeepsItsSize|EditorOnDesktop\.UnderXvfb|Trackers\.|Hosted\.)'

echo "=== the Linux build's checks of real programs"
ctest --test-dir "$build" --output-on-failure --repeat until-fail:"$runs" -R "$real_programs" 2>&1 | tee "$logs/linux.log"

echo "=== ThreadSanitizer"
ctest --test-dir "$tsan" --output-on-failure --repeat until-fail:"$runs" -R EngineStress 2>&1 | tee "$logs/tsan.log"

echo "=== the Windows programs under Wine"
bash "$root/scripts/run-windows-tests.sh" "$win" 1 --repeat until-fail:"$runs" -R '^Windows\.' 2>&1 | tee "$logs/windows.log"

# Ardour's checks are scripts of their own (make check-ardour), run here where it is installed.
if command -v ardour >/dev/null; then
    echo "=== Ardour"
    for i in $(seq 1 "$runs"); do
        if make --no-print-directory -C "$root" check-ardour BUILD_DIR="$build" >"$logs/ardour-$i.log" 2>&1; then
            echo "    Test #0: Ardour.KeysAndMidi ... Passed" >>"$logs/ardour.log"
        else
            echo "    Test #0: Ardour.KeysAndMidi ... ***Failed" >>"$logs/ardour.log"
            cat "$logs/ardour-$i.log"
            break
        fi
    done
else
    echo "=== Ardour is not installed: its checks are left out"
fi

# Every attempt ctest printed, tallied per check.
echo
cat "$logs"/*.log | awk '
    /Test +#[0-9]+: / {
        name = $0; sub(/.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
        if (!(name in total)) order[++n] = name
        total[name]++
        if ($0 ~ /Skipped/) skipped[name]++
        else if ($0 !~ /Passed/) failures[name]++
    }
    END {
        printf "%-70s %5s %9s %8s\n", "check", "runs", "failures", "skipped"
        for (i = 1; i <= n; i++) {
            printf "%-70s %5d %9d %8d\n", order[i], total[order[i]], failures[order[i]] + 0, skipped[order[i]] + 0
            all += failures[order[i]]
        }
        printf "%d checks, %d failed runs\n", n, all
        exit all > 0
    }'
