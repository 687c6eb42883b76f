#!/usr/bin/env bash
# Runs our plug-in host on a private Xvfb display with a window manager (JUCE needs one
# before a hosted editor opens) and a private home.
#
#   run_host_check.sh <vexel_plugin_host> <VST3 bundle> <folder holding the LV2 bundle> <LV2 URI>
set -euo pipefail

host=$1 vst3=$2 lv2=$3 uri=$4
work=$(mktemp -d)
source "$(dirname "$0")/../standalone/processes.sh"

export HOME=$work/home
mkdir -p "$HOME"
start_xvfb
start_window_manager

grep -q 'doap:revision "1.4"' "$lv2/VEXEL SAMPLER.lv2/dsp.ttl" || { echo "LV2: no doap:revision 1.4"; exit 1; }

# Under gdb where it is installed, so that a crash leaves its stack in the test's output.
if command -v gdb >/dev/null 2>&1; then
    gdb -q -batch -return-child-result -ex "set print thread-events off" -ex run \
        -ex "thread apply all bt 20" --args "$host" "$(cd "$vst3" && pwd)" "$(cd "$lv2" && pwd)" "$uri" 2>&1 \
        | grep -v '^\[Thread debugging\|^Using host libthread_db\|^No stack\.$'
    exit "${PIPESTATUS[0]}"
fi
"$host" "$(cd "$vst3" && pwd)" "$(cd "$lv2" && pwd)" "$uri"
