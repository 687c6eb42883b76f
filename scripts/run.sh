#!/usr/bin/env bash
# Starts the standalone application from a build folder.
set -euo pipefail

build_dir=${1:-build}
app="$build_dir/VexelSampler_artefacts/Release/Standalone/VEXEL SAMPLER"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "VEXEL SAMPLER needs a graphical display: no DISPLAY is set, so the app was not started."
    exit 1
fi

exec "$app"
