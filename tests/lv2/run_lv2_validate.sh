#!/usr/bin/env bash
# Validates the LV2 bundle's Turtle files against the installed LV2 specifications.
# JUCE 7.0.5 generates these files, and lv2_validate reports errors in what it writes
# (see KNOWN below); any other error fails the check. ui:noUserResize listed as extension
# data is not among them: the build moves it (cmake/Lv2FixedSizeUi.cmake).
#
#   run_lv2_validate.sh <bundle folder>
set -euo pipefail

bundle=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# lv2_validate does not quote its arguments: the bundle's name has a space, so it is
# reached through a link without one (otherwise files are skipped and it still says 0).
ln -s "$bundle" "$work/bundle.lv2"
files=("$work"/bundle.lv2/*.ttl)
[ ${#files[@]} -ge 3 ] || { echo "expected manifest, dsp and ui files in $bundle"; exit 1; }

# Every file must at least be well-formed Turtle.
for f in "${files[@]}"; do
    sordi "$f" >/dev/null || { echo "$f is not valid Turtle"; exit 1; }
done

lv2_validate "${files[@]}" >"$work/report.txt" 2>&1 || true

# Each error is reported as a line "error: ..." followed by subject, predicate and object;
# an error is known only with all four, so a known kind of error about something new fails.
# Blank nodes are numbered by the validator and compared as "_:blank".
# JUCE 7.0.5's generated files: the doap maintainer and release on an lv2:Plugin that is
# not typed doap:Project; opts:interface as an optional UI feature; port properties on a
# parameter (lv2:Parameter, not a port); and the preset's program property, which JUCE
# does not define or label.
plugin=https://quillmoth.example/plugins/vexel-sampler
lv2core=http://lv2plug.in/ns/lv2core
KNOWN="
Subject not in domain <http://usefulinc.com/ns/doap#Project>|$plugin|http://usefulinc.com/ns/doap#maintainer|_:blank
Subject not in domain <http://usefulinc.com/ns/doap#Project>|$plugin|http://usefulinc.com/ns/doap#release|_:blank
Object not in range <$lv2core#Feature>|$plugin:UI|$lv2core#optionalFeature|http://lv2plug.in/ns/ext/options#interface
Subject not in domain <$lv2core#Port>|$plugin:palMode|$lv2core#portProperty|$lv2core#enumeration
Subject not in domain <$lv2core#Port>|$plugin:palMode|$lv2core#portProperty|$lv2core#toggled
Use of undefined property|_:blank|$plugin:Program|0
Property <$plugin:Program> has no label|_:blank|$plugin:Program|0
"

unknown=0
while IFS= read -r entry; do
    if ! grep -qxF "$entry" <<<"$KNOWN"; then
        echo "new lv2_validate error: $entry"
        unknown=1
    fi
done < <(awk '
    function field() { getline; gsub(/^ +/, "", $0); return ($0 ~ /^b[0-9]+$/) ? "_:blank" : $0 }
    /^error: / { msg = substr($0, 8); getline; while ($0 ~ /^ *$/) getline; gsub(/^ +/, "", $0)
                 subject = ($0 ~ /^b[0-9]+$/) ? "_:blank" : $0; predicate = field(); object = field()
                 print msg "|" subject "|" predicate "|" object }' "$work/report.txt")

grep -q "^Found .* errors\? among" "$work/report.txt" || { echo "lv2_validate gave no summary:"; cat "$work/report.txt"; exit 1; }
if [ "$unknown" -ne 0 ]; then
    cat "$work/report.txt"
    exit 1
fi
echo "lv2_validate: $(grep '^Found' "$work/report.txt") (all from JUCE 7.0.5's generated files)"
