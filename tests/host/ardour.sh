# Sourced by the Ardour checks, after `vst3` and `lv2` (the bundles) are set: installs
# Ardour when it is missing, starts the check's processes (processes.sh, jack.sh) in a
# temporary `work` folder, and gives Ardour a private home with the bundles, no first-run
# wizard and the VST3 indexed. The script's arguments go to use_private_shm.

command -v ardour7-lua >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y ardour >/dev/null

source "$here/../standalone/jack.sh"
use_private_shm "$@"
work=$(mktemp -d)
source "$here/../standalone/processes.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export HOME=$work/home
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.config/ardour7"
touch "$HOME/.config/ardour7/.a7"
ln -s "$vst3" "$HOME/.vst3/"
ln -s "$lv2" "$HOME/.lv2/"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/$(basename "$vst3")" >"$work/scan.log" 2>&1
