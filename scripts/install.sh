#!/usr/bin/env bash
# Installs or removes VEXEL SAMPLER: the VST3 and the LV2 where hosts look for them, the
# standalone app and vexel-sample on the PATH, and a desktop entry with its icon.
#
#   install.sh install <build folder>
#   install.sh uninstall
#
# Without PREFIX everything goes into the user's own folders (~/.vst3, ~/.lv2, ~/.local);
# with PREFIX (for example /usr/local, as root) into PREFIX/lib/vst3, PREFIX/lib/lv2,
# PREFIX/bin and PREFIX/share. DESTDIR stages them under another root (packages): the
# files go to DESTDIR/PREFIX/..., the desktop entry names PREFIX/bin.
set -euo pipefail

action=${1:-}
if [ -n "${PREFIX:-}" ]; then
    vst3_dir=$PREFIX/lib/vst3
    lv2_dir=$PREFIX/lib/lv2
    bin_dir=$PREFIX/bin
    share_dir=$PREFIX/share
else
    vst3_dir=$HOME/.vst3
    lv2_dir=$HOME/.lv2
    bin_dir=$HOME/.local/bin
    share_dir=$HOME/.local/share
fi

app_on_path=$bin_dir/vexel-sampler
root=${DESTDIR:-}
vst3_dir=$root$vst3_dir lv2_dir=$root$lv2_dir bin_dir=$root$bin_dir share_dir=$root$share_dir

vst3="$vst3_dir/VEXEL SAMPLER.vst3"
lv2="$lv2_dir/VEXEL SAMPLER.lv2"
app=$bin_dir/vexel-sampler
cli=$bin_dir/vexel-sample
desktop=$share_dir/applications/vexel-sampler.desktop
icon=$share_dir/icons/hicolor/64x64/apps/vexel-sampler.png

case "$action" in
    install)
        build=${2:?usage: install.sh install <build folder>}
        artefacts=$build/VexelSampler_artefacts/Release
        source_dir=$(cd "$(dirname "$0")/.." && pwd)
        for built in "$artefacts/VST3/VEXEL SAMPLER.vst3" "$artefacts/LV2/VEXEL SAMPLER.lv2" \
                     "$artefacts/Standalone/VEXEL SAMPLER" "$build/cli/vexel-sample"; do
            [ -e "$built" ] || { echo "install.sh: $built is missing; build first (make build)" >&2; exit 1; }
        done

        mkdir -p "$vst3_dir" "$lv2_dir" "$bin_dir" "$(dirname "$desktop")" "$(dirname "$icon")"
        rm -rf "$vst3" "$lv2"
        cp -R "$artefacts/VST3/VEXEL SAMPLER.vst3" "$vst3"
        cp -R "$artefacts/LV2/VEXEL SAMPLER.lv2" "$lv2"
        install -m 755 "$artefacts/Standalone/VEXEL SAMPLER" "$app"
        install -m 755 "$build/cli/vexel-sample" "$cli"
        install -m 644 "$source_dir/Resources/VexelSamplerIcon.png" "$icon"
        cat >"$desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=VEXEL SAMPLER
GenericName=8-bit Sampler
Comment=Sample, trim and save 8-bit sounds for tracker programs
Exec="$app_on_path"
Icon=vexel-sampler
Terminal=false
Categories=AudioVideo;Audio;Music;
Keywords=sampler;8-bit;tracker;8SVX;IFF;
DESKTOP
        chmod 644 "$desktop"
        echo "Installed: $vst3, $lv2, $app, $cli, $desktop, $icon"
        case ":$PATH:" in
            *":$bin_dir:"*) ;;
            *) echo "Note: $bin_dir is not on your PATH." ;;
        esac
        ;;
    uninstall)
        rm -rf "$vst3" "$lv2"
        rm -f "$app" "$cli" "$desktop" "$icon"
        echo "Removed VEXEL SAMPLER from $vst3_dir, $lv2_dir, $bin_dir and $share_dir"
        ;;
    *)
        echo "usage: install.sh install <build folder> | uninstall" >&2
        exit 2
        ;;
esac
