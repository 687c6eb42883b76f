#!/usr/bin/env bash
# The Windows installer as a user runs it, silently, in the test run's throwaway Wine
# prefix: the app and vexel-sample land under Program Files with a Start-menu entry, the
# VST3 bundle in Common Files\VST3; the installed app opens its window and vexel-sample
# runs; the uninstaller then leaves nothing of them behind.
#
#   run_windows_installer_check.sh <source folder> <Windows build folder> <shots folder>
set -euo pipefail

source_dir=$1 build=$2 shots=$3
[ -n "${WINEPREFIX:-}" ] || { echo "no WINEPREFIX: run the Windows tests through scripts/run-windows-tests.sh"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "Windows installer check: $*"; exit 1; }

outputs=$(bash "$source_dir/scripts/package-windows.sh" "$build" "$work/dist") || fail "package-windows.sh failed"
version=$(cat "$build/vexel-version.txt")
setup=$(head -n 1 <<<"$outputs")
[ "$(basename "$setup")" = "VexelSampler-$version-win64-setup.exe" ] || fail "the installer is named $(basename "$setup")"
[ -f "$work/dist/VexelSampler-$version-win64.zip" ] || fail "no zip beside the installer"

drive=$WINEPREFIX/drive_c
program=$drive/Program\ Files/QUILLMOTH/VEXEL\ SAMPLER
bundle=$drive/Program\ Files/Common\ Files/VST3/VEXEL\ SAMPLER.vst3
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/VEXEL\ SAMPLER
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VexelSampler'

wine "$setup" /S </dev/null >"$work/setup.log" 2>&1 || fail "the installer failed: $(cat "$work/setup.log")"
for installed in "$program/VEXEL SAMPLER.exe" "$program/vexel-sample.exe" "$program/Uninstall.exe" \
                 "$bundle/Contents/x86_64-win/VEXEL SAMPLER.vst3" "$menu/VEXEL SAMPLER.lnk"; do
    [ -f "$installed" ] || fail "${installed#"$drive"/} is not installed"
done
wine reg query "$key" /v DisplayVersion 2>/dev/null | grep -q "$version" || fail "no uninstall entry for $version in the registry"

wine "$program/vexel-sample.exe" --version </dev/null 2>/dev/null | tr -d '\r' | grep -qx "vexel-sample $version (VEXEL SAMPLER, QUILLMOTH)" \
    || fail "the installed vexel-sample.exe does not run"
bash "$source_dir/tests/windows/run_windows_app_check.sh" "$program/VEXEL SAMPLER.exe" "$shots" >/dev/null || fail "the installed app did not open its window"

# The uninstaller copies itself to the temporary folder and goes on from there: waited for
# until everything it removes has gone (30 s at most).
wine "$program/Uninstall.exe" /S </dev/null >"$work/uninstall.log" 2>&1 || fail "the uninstaller failed: $(cat "$work/uninstall.log")"
for _ in $(seq 1 150); do
    [ -e "$program" ] || [ -e "$bundle" ] || [ -e "$menu" ] || break
    sleep 0.2
done
for gone in "$drive/Program Files/QUILLMOTH" "$bundle" "$menu"; do
    [ ! -e "$gone" ] || fail "the uninstaller left ${gone#"$drive"/}: $(find "$gone" | head -5)"
done
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left its registry entry"
[ -d "$drive/Program Files/Common Files/VST3" ] || fail "the uninstaller removed the hosts' VST3 folder itself"

echo "$(basename "$setup"): installed, the app opened its window, vexel-sample ran, uninstalled without a trace"
