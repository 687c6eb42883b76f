#!/usr/bin/env bash
# The Debian package as a user gets it: built from the finished build, lintian reports no
# error, its dependencies are packages this system has, it installs with dpkg into a
# throwaway root, the installed vexel-sample converts a file and lv2ls finds the installed
# LV2 there, and dpkg -r leaves nothing of it behind.
#
#   run_deb_check.sh <source folder> <build folder> <LV2 URI>
set -euo pipefail

source_dir=$1 build=$2 uri=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*"; exit 1; }

deb=$(bash "$source_dir/scripts/package-deb.sh" "$build" "$work/dist") || fail "package-deb.sh failed"
version=$(cat "$build/vexel-version.txt")
[ "$(basename "$deb")" = "vexel-sampler_${version}_amd64.deb" ] || fail "named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"

lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges' || true)
if grep -q '^E:' <<<"$lintian_out"; then
    fail "lintian reports errors:
$lintian_out"
fi

# Every dependency names a package installed here, at a version that satisfies it.
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "no Depends"
IFS=',' read -ra wanted <<<"$depends"
for dependency in "${wanted[@]}"; do
    name=$(awk '{ print $1 }' <<<"$dependency")
    installed=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "depends on $name, which is not a package here"
    if [[ $dependency =~ \((..)\ ([^\)]*)\) ]]; then
        dpkg --compare-versions "$installed" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" || fail "$name $installed does not satisfy $dependency"
    fi
done

# A throwaway root with an empty dpkg database.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-depends --force-not-root -i "$deb" >"$work/install.log" 2>&1 \
    || fail "dpkg -i failed: $(cat "$work/install.log")"

for installed in usr/bin/vexel-sampler usr/bin/vexel-sample "usr/lib/vst3/VEXEL SAMPLER.vst3/Contents/x86_64-linux/VEXEL SAMPLER.so" \
                 "usr/lib/lv2/VEXEL SAMPLER.lv2/manifest.ttl" usr/share/applications/vexel-sampler.desktop \
                 usr/share/icons/hicolor/64x64/apps/vexel-sampler.png usr/share/man/man1/vexel-sample.1.gz; do
    [ -e "$root/$installed" ] || fail "/$installed is not installed"
done
grep -qx 'Exec="/usr/bin/vexel-sampler"' "$root/usr/share/applications/vexel-sampler.desktop" || fail "the desktop entry does not start /usr/bin/vexel-sampler"

sox -n -r 44100 -c 1 "$work/tone.wav" synth 0.5 sine 440 2>/dev/null || fail "sox could not make a test file"
"$root/usr/bin/vexel-sample" --version | grep -qx "vexel-sample $version (VEXEL SAMPLER, QUILLMOTH)" || fail "vexel-sample --version: $("$root/usr/bin/vexel-sample" --version)"
"$root/usr/bin/vexel-sample" --output "$work/tone.iff" "$work/tone.wav" >/dev/null || fail "the installed vexel-sample could not convert a file"
[ "$(soxi -r "$work/tone.iff")" = 8287 ] || fail "the converted file's rate is $(soxi -r "$work/tone.iff")"
LV2_PATH="$root/usr/lib/lv2" lv2ls | grep -qx "$uri" || fail "lv2ls does not find $uri in the installed package"

dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-not-root -r vexel-sampler >"$work/remove.log" 2>&1 \
    || fail "dpkg -r failed: $(cat "$work/remove.log")"
left=$(cd "$root" && find usr -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "dpkg -r left behind: $left"

echo "$(basename "$deb"): lintian without errors, installed, converted a file, found by lv2ls, removed without a trace"
