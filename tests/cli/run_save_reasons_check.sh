#!/usr/bin/env bash
# A save that fails says why, in the words the window uses too: vexel-sample writing into a
# folder that is gone, onto a read-only file system (a mount of our own) and onto a full one
# (a tmpfs of 64 KB). The mounts are made in a mount namespace of this check's own; where
# the system allows none, the two are skipped (77) with a message, the missing folder still
# checked first.
#
#   run_save_reasons_check.sh <vexel-sample>
set -euo pipefail

tool=$1
if [ -z "${VEXEL_CHECK_IN_NAMESPACE:-}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # Twelve seconds at C2: about 100 KB of IFF, more than the full file system holds.
    sox -n -r 44100 -c 1 -b 16 "$work/tone.wav" synth 12 sine 440 vol 0.5

    # Written as asked; the folder is gone.
    if "$tool" --output "$work/gone/tone" "$work/tone.wav" >/dev/null 2>"$work/err.txt"; then
        echo "a save into a missing folder succeeded"; exit 1
    fi
    grep -q ": folder gone" "$work/err.txt" || { echo "missing folder:"; cat "$work/err.txt"; exit 1; }

    if ! unshare -m true 2>/dev/null; then
        echo "save reasons: no mount namespace here (unshare -m); read-only and full file systems skipped"
        exit 77
    fi
    exec unshare -m env VEXEL_CHECK_IN_NAMESPACE=1 VEXEL_CHECK_WORK="$work" bash "$0" "$@"
fi

work=$VEXEL_CHECK_WORK
mkdir -p "$work/readonly" "$work/full"
mount -t tmpfs -o size=1m tmpfs "$work/readonly"
mount -o remount,ro "$work/readonly"
mount -t tmpfs -o size=64k tmpfs "$work/full"

expect_reason() {
    local where=$1 reason=$2
    if "$tool" --force --output "$where/tone" "$work/tone.wav" >/dev/null 2>"$work/err.txt"; then
        echo "a save into $where succeeded"; exit 1
    fi
    grep -q ": $reason" "$work/err.txt" || { echo "$where, not \"$reason\":"; cat "$work/err.txt"; exit 1; }
}

expect_reason "$work/readonly" "no permission"
expect_reason "$work/full" "disk full"
echo "save reasons: folder gone, no permission, disk full"
