#!/usr/bin/env bash
# The version is written once, in the top CMakeLists.txt, and everything reads it from
# there: no other file of the build, the code, the scripts or the packaging names it, and
# what the built programs say agrees with it.
#
#   run_version_check.sh <source folder> <build folder>
set -euo pipefail

source_dir=$1 build=$2
fail() { echo "version check: $*"; exit 1; }

version=$(sed -n 's/^project(VexelSampler VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || fail "no version in the project() line of CMakeLists.txt"
short=${version%.*}
pattern="${version//./\\.}|[\"' ]${short//./\\.}[\"' ]|VERSION ${short//./\\.}"

elsewhere=$(cd "$source_dir" && grep -rnE "$pattern" Source cli cmake scripts packaging tools benchmarks Makefile CMakeLists.txt \
    | grep -v '^CMakeLists.txt:[0-9]*:project(VexelSampler VERSION' || true)
[ -z "$elsewhere" ] || fail "the version is written outside the project() line:
$elsewhere"

[ "$(cat "$build/vexel-version.txt")" = "$version" ] || fail "the build says $(cat "$build/vexel-version.txt"), not $version"
"$build/cli/vexel-sample" --version | grep -qx "vexel-sample $version (VEXEL SAMPLER, QUILLMOTH)" || fail "vexel-sample --version: $("$build/cli/vexel-sample" --version)"
grep -q "doap:revision \"$short\"" "$build/VexelSampler_artefacts/Release/LV2/VEXEL SAMPLER.lv2/dsp.ttl" || fail "the LV2 does not say revision $short"
echo "version $version written once; vexel-sample says $version, the plug-ins $short"
