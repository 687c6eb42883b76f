#!/usr/bin/env bash
# SHA256SUMS for the releases in a dist folder, written anew each time.
#
#   package-sums.sh <dist folder>
set -euo pipefail

cd "$1"
shopt -s nullglob
releases=(*.deb *.exe *.zip)
[ ${#releases[@]} -gt 0 ] || { echo "package-sums.sh: nothing to sum in $1" >&2; exit 1; }
sha256sum "${releases[@]}" >SHA256SUMS
echo "$1/SHA256SUMS"
