#!/usr/bin/env bash
# Builds, from a finished Windows build (make windows), the installer
# dist/VexelSampler-<version>-win64-setup.exe with Debian's makensis, and a plain zip of
# the same files. The version is the one the build's CMake project gives.
#
#   package-windows.sh <Windows build folder> <dist folder>
set -euo pipefail

build=$1 dist=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
artefacts=$build/VexelSampler_artefacts/Release
app="$artefacts/Standalone/VEXEL SAMPLER.exe"
bundle="$artefacts/VST3/VEXEL SAMPLER.vst3"
cli=$build/cli/vexel-sample.exe

for built in "$build/vexel-version.txt" "$app" "$bundle/Contents/x86_64-win/VEXEL SAMPLER.vst3" "$cli"; do
    [ -e "$built" ] || { echo "package-windows: $built is missing; run make windows first" >&2; exit 1; }
done

version=$(cat "$build/vexel-version.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=$work/VexelSampler-$version-win64
mkdir -p "$files" "$dist"
cp "$app" "$cli" "$files/"
cp -R "$bundle" "$files/"
x86_64-w64-mingw32-strip "$files/VEXEL SAMPLER.exe" "$files/vexel-sample.exe" "$files/VEXEL SAMPLER.vst3/Contents/x86_64-win/VEXEL SAMPLER.vst3"

dist=$(cd "$dist" && pwd)
setup=$dist/VexelSampler-$version-win64-setup.exe
makensis -V2 -DVERSION="$version" -DSOURCE="$files" -DOUTFILE="$setup" "$source_dir/packaging/VexelSampler.nsi" >/dev/null
zip_file=$dist/VexelSampler-$version-win64.zip
rm -f "$zip_file"
(cd "$work" && zip -qr -X "$zip_file" "$(basename "$files")")
echo "$setup"
echo "$zip_file"
