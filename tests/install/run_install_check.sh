#!/usr/bin/env bash
# Installs into a temporary prefix and a temporary home, checks the layout hosts and
# desktops rely on, and that uninstalling removes every file again.
#
#   run_install_check.sh <source folder> <build folder> <LV2 URI>
set -euo pipefail

source_dir=$1 build=$2 uri=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "install check: $*"
    exit 1
}

check_layout() {
    local root=$1 vst3=$2 lv2=$3 bin=$4 share=$5
    [ -f "$vst3/VEXEL SAMPLER.vst3/Contents/x86_64-linux/VEXEL SAMPLER.so" ] || fail "no VST3 in $vst3"
    [ -f "$lv2/VEXEL SAMPLER.lv2/manifest.ttl" ] || fail "no LV2 in $lv2"
    [ -x "$bin/vexel-sampler" ] || fail "no standalone app in $bin"
    "$bin/vexel-sample" --version | grep -q "vexel-sample 1.4" || fail "vexel-sample does not run from $bin"
    [ -f "$share/icons/hicolor/64x64/apps/vexel-sampler.png" ] || fail "no icon"
    grep -q "^Exec=\"$bin/vexel-sampler\"$" "$share/applications/vexel-sampler.desktop" || fail "the desktop entry does not start the app"
    grep -q "^Icon=vexel-sampler$" "$share/applications/vexel-sampler.desktop" || fail "the desktop entry has no icon"
    LV2_PATH="$lv2" lv2ls | grep -qx "$uri" || fail "lv2ls does not find the installed bundle"
    echo "installed under $root: ok"
}

check_removed() {
    local left
    left=$(find "$1" -type f | head -5)
    [ -z "$left" ] || fail "uninstall left files behind: $left"
}

# System-wide layout under a prefix.
prefix=$work/prefix
PREFIX=$prefix bash "$source_dir/scripts/install.sh" install "$build" >/dev/null
check_layout "$prefix" "$prefix/lib/vst3" "$prefix/lib/lv2" "$prefix/bin" "$prefix/share"
PREFIX=$prefix bash "$source_dir/scripts/install.sh" uninstall >/dev/null
check_removed "$prefix"

# Per-user layout.
home=$work/home
mkdir -p "$home"
env -u PREFIX HOME="$home" bash "$source_dir/scripts/install.sh" install "$build" >/dev/null
check_layout "$home" "$home/.vst3" "$home/.lv2" "$home/.local/bin" "$home/.local/share"
env -u PREFIX HOME="$home" bash "$source_dir/scripts/install.sh" uninstall >/dev/null
check_removed "$home"
echo "uninstall removed everything"
