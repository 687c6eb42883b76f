#!/usr/bin/env bash
# Builds dist/vexel-sampler_<version>_amd64.deb from a finished Linux build: the standalone
# app and vexel-sample in /usr/bin, the VST3 in /usr/lib/vst3, the LV2 in /usr/lib/lv2, the
# desktop entry and icon, man pages, and the runtime dependencies dpkg-shlibdeps finds in
# the binaries themselves. The version is the one the build's CMake project gives.
#
#   package-deb.sh <build folder> <dist folder>
set -euo pipefail

build=$1 dist=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
artefacts=$build/VexelSampler_artefacts/Release

for built in "$build/vexel-version.txt" "$artefacts/Standalone/VEXEL SAMPLER" "$artefacts/VST3/VEXEL SAMPLER.vst3" \
             "$artefacts/LV2/VEXEL SAMPLER.lv2" "$build/cli/vexel-sample"; do
    [ -e "$built" ] || { echo "package: $built is missing; run make build first" >&2; exit 1; }
done

version=$(cat "$build/vexel-version.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/vexel-sampler

PREFIX=/usr DESTDIR=$stage bash "$source_dir/scripts/install.sh" install "$build" >/dev/null

# Release binaries carry no debugging symbols in a package.
while IFS= read -r -d '' file; do
    if file -b "$file" | grep -q '^ELF'; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
        case "$file" in *.so) chmod 644 "$file" ;; esac
    fi
done < <(find "$stage/usr" -type f -print0)

doc=$stage/usr/share/doc/vexel-sampler
man=$stage/usr/share/man/man1
mkdir -p "$doc" "$man"
install -m 644 "$source_dir/packaging/copyright" "$doc/copyright"
for page in vexel-sample vexel-sampler; do
    sed "s/@VERSION@/$version/" "$source_dir/packaging/$page.1" | gzip -9n >"$man/$page.1.gz"
done
cat <<CHANGELOG | gzip -9n >"$doc/changelog.gz"
vexel-sampler ($version) stable; urgency=medium

  * Release $version of VEXEL SAMPLER.

 -- QUILLMOTH <support@quillmoth.example>  $(date -R -d @"${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)}")
CHANGELOG
find "$stage" -type d -exec chmod 755 {} +
find "$stage/usr/share" "$stage/usr/lib" -type f -exec chmod 644 {} +
find "$stage/usr/lib" -type f -name '*.so' -exec chmod 644 {} +

# dpkg-shlibdeps wants a debian/control beside it; the libraries the binaries load name
# the packages that provide them.
mkdir -p "$work/shlibs/debian"
printf 'Source: vexel-sampler\n\nPackage: vexel-sampler\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
mapfile -t elves < <(find "$stage/usr" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; -print)
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: vexel-sampler
Version: $version
Architecture: amd64
Maintainer: QUILLMOTH <support@quillmoth.example>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Homepage: https://quillmoth.example
Description: 8-bit sampler of a vintage home computer (standalone, VST3, LV2)
 VEXEL SAMPLER reproduces the sound and workflow of an 8-bit sampler: pick a
 note (C1..B3) and a video clock (PAL or NTSC), monitor the input as an 8-bit
 sample-and-hold stream, record up to a tracker's length limit, play it back
 and save it as IFF 8SVX or raw signed 8-bit for tracker programs.
 .
 This package holds the standalone application, the VST3 and LV2 plug-ins
 and vexel-sample, which samples audio files the same way in batches.
CONTROL
(cd "$stage" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p "$dist"
deb=$dist/vexel-sampler_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
