#!/usr/bin/env bash
# A small mutation check for the developers (`make mutants`, not part of `make test`): each
# mutation below changes one line of a clean copy of the committed tree (a bound, a
# constant, a comparison), the unit tests that should notice it run, and the line goes back.
# A mutation the tests pass with "survived": a promise no test holds. Prints one line a
# mutation and exits 1 if any survived.
#
#   scripts/mutants.sh [COPY_FOLDER]
#
# The copy (default /tmp/vexel-mutants) keeps its build between runs, so only the first run
# compiles JUCE; every run starts from the committed tree again.
set -euo pipefail

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
copy=${1:-/tmp/vexel-mutants}

# file @ line as it stands @ the mutated line @ test binary @ the tests that should fail
# (@, as C++ lines hold | and ||)
MUTATIONS=$(
    cat <<'EOF'
Source/Take/TakeHistory.h@    static constexpr size_t limit = 32;@    static constexpr size_t limit = 2;@engine_tests@TakeOwner.*
Source/Engine/HearModel.cpp@const double a500LowPassHz = rcCorner (360.0, 0.1e-6);@const double a500LowPassHz = rcCorner (330.0, 0.1e-6);@engine_tests@Hear.*
Source/Machine/SamplerTables.h@constexpr int32_t kProtrackerMaxSamples = 131070;@constexpr int32_t kProtrackerMaxSamples = 131072;@engine_tests@RateTables.*
Source/Machine/SamplerTables.h@    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,@    428, 404, 381, 360, 338, 320, 302, 285, 269, 254, 240, 226,@engine_tests@RateTables.*:Voices.*
Source/Machine/Quantiser.h@    return (int) ((clamped * 127.0f + rounder) - rounder);@    return (int) ((clamped * 126.0f + rounder) - rounder);@engine_tests@AudioCallback.*
Source/Engine/VoiceBank.cpp@    while (index >= kNumNotes)@    while (index > kNumNotes)@engine_tests@Voices.*
Source/Engine/VoiceBank.cpp@    return juce::jlimit (0, 64, (velocity * 64 + 63) / 127);@    return juce::jlimit (0, 64, (velocity * 64) / 127);@engine_tests@Voices.*
Source/Files/SampleFileWriters.cpp@        if (options.loopStart < span.start || options.loopStart >= span.start + span.count)@        if (options.loopStart <= span.start || options.loopStart >= span.start + span.count)@export_tests@ExportOptionsTest.*
EOF
)

mkdir -p "$copy/home"
rm -rf "$copy/tree.new"
mkdir "$copy/tree.new"
git -C "$repo" archive HEAD | tar -x -C "$copy/tree.new"
# The committed tree replaces the copy's sources; its build folder stays. Files whose
# content changed get the time of the copy, so that the build sees them.
if [ -d "$copy/tree" ]; then
    (cd "$copy/tree.new" && find . -type f) | while read -r f; do
        cmp -s "$copy/tree.new/$f" "$copy/tree/$f" || { mkdir -p "$(dirname "$copy/tree/$f")" && cp "$copy/tree.new/$f" "$copy/tree/$f"; }
    done
    (cd "$copy/tree" && find . -path ./build -prune -o -type f -print) | while read -r f; do
        [ -e "$copy/tree.new/$f" ] || rm -f "$copy/tree/$f"
    done
    rm -rf "$copy/tree.new"
else
    mv "$copy/tree.new" "$copy/tree"
fi
cd "$copy/tree"
make configure >/dev/null

# The files the mutations touch are built again, so that nothing mutated by an earlier,
# interrupted run is left in the build.
cut -d'@' -f1 <<<"$MUTATIONS" | sort -u | xargs touch

binaries=$(cut -d'@' -f4 <<<"$MUTATIONS" | sort -u)
echo "building the unmutated tests ($(echo $binaries))..."
cmake --build build -j 2 --target $binaries >build.log 2>&1 || { tail -30 build.log; exit 1; }

# A test that fails unmutated would "kill" every mutation: each must pass first.
while IFS='|' read -r binary filter; do
    (cd build/tests && HOME="$copy/home" "./$binary" --gtest_filter="$filter" >"$copy/run.log" 2>&1) || {
        echo "the unmutated tree fails $binary $filter:"
        tail -20 "$copy/run.log"
        exit 1
    }
done < <(cut -d'@' -f4,5 <<<"$MUTATIONS" | sort -u | tr '@' '|')

survived=0
while IFS='@' read -r file original mutated binary filter; do
    count=$(grep -cxF -- "$original" "$file" || true)
    if [ "$count" != 1 ]; then
        echo "STALE     $file: the line to mutate is found $count times: $original"
        survived=$((survived + 1))
        continue
    fi
    cp "$file" "$file.unmutated"
    python3 - "$file" "$original" "$mutated" <<'PY'
import sys
path, original, mutated = sys.argv[1:]
lines = open(path).read().split("\n")
open(path, "w").write("\n".join(mutated if line == original else line for line in lines))
PY
    verdict="killed  "
    if ! cmake --build build -j 2 --target "$binary" >build.log 2>&1; then
        verdict="killed   (does not build)"
    elif (cd build/tests && HOME="$copy/home" "./$binary" --gtest_filter="$filter" >"$copy/run.log" 2>&1); then
        verdict="SURVIVED"
        survived=$((survived + 1))
    fi
    # Restored with a new time: the build must see the file changed back.
    mv "$file.unmutated" "$file"
    touch "$file"
    echo "$verdict $file: $(sed 's/^ *//' <<<"$mutated")  [$binary $filter]"
done <<<"$MUTATIONS"

# Leave the copy built as committed, for the next run.
cmake --build build -j 2 --target $binaries >build.log 2>&1 || true
[ "$survived" -eq 0 ] && echo "every mutation killed" || { echo "$survived survived"; exit 1; }
