#!/usr/bin/env bash
# Runs a command on a private Xvfb display with a window manager (JUCE's windows expect
# one): run_on_desktop.sh COMMAND [ARGS...]; exits with the command's status.
set -euo pipefail

work=$(mktemp -d)
source "$(dirname "$0")/standalone/processes.sh"
start_xvfb
start_window_manager
"$@"
