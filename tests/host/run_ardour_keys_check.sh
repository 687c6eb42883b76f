#!/usr/bin/env bash
# The window's keys in a real DAW: Ardour 7.3's GUI on a private Xvfb display and JACK
# server, with the built VST3 and LV2 on two tracks. For each format: a click in our
# window, then Space with the pointer moved away starts Ardour's transport; E pressed over
# our window opens and closes the edit tools; Tab shows the focus outline.
#   run_ardour_keys_check.sh VST3_BUNDLE LV2_BUNDLE SCREENSHOT_FOLDER
# Installs Ardour with apt-get when it is missing. Not part of `make test` (Ardour is a
# large package): `make check-ardour`.
set -euo pipefail

vst3=$(realpath "$1")
lv2=$(realpath "$2")
shots=$3
mkdir -p "$shots"

here=$(dirname "$0")
source "$here/ardour.sh"

# A session with a track for each format.
cat >"$work/session.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
assert (create_session ("$work/sess", "sess", 44100))
for _, kind in ipairs ({ { ARDOUR.PluginType.VST3, "VST3" }, { ARDOUR.PluginType.LV2, "LV2" } }) do
  local tracks = Session:new_audio_track (2, 2, nil, 1, kind[2], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  for t in tracks:iter () do
    local p = ARDOUR.LuaAPI.new_plugin (Session, "VEXEL SAMPLER", kind[1], "")
    assert (not p:isnil (), "no " .. kind[2])
    t:add_processor_by_index (p, 0, nil, true)
  end
end
Session:save_state ("", false, false, false, false, false)
close_session ()
LUA
ardour7-lua "$work/session.lua" >"$work/lua.log" 2>&1 || { cat "$work/lua.log"; exit 1; }

start_xvfb
start_window_manager
start_jackd vexel-ardour

ardour -a -n "$work/sess" >"$work/ardour.log" 2>&1 &
pids+=($!)

# "Engine I/O device has changed": OK. Then the backend: JACK, connect.
find_window 60 --name '^$' --class Ardour >/dev/null || true
sleep 15
xdotool key Return
setup=$(find_window 30 --name '^Audio/MIDI Setup$') || { echo "no Audio/MIDI Setup window (see $shots/ardour-stuck.png)"; import -window root "$shots/ardour-stuck.png"; exit 1; }
sleep 1
xdotool mousemove --window "$setup" 285 39 click 1
sleep 1.5
xdotool mousemove --window "$setup" 239 62 click 1
sleep 2
xdotool mousemove --window "$setup" 539 341 click 1
main=$(find_window 60 --name '^sess - Ardour$') || { echo "no session window (see $shots/ardour-stuck.png)"; import -window root "$shots/ardour-stuck.png"; exit 1; }
sleep 8
# Points in the session window, from the position its geometry reports.
read -r mainX mainY < <(xdotool getwindowgeometry "$main" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }')
in_main() { xdotool mousemove $((mainX + $1)) $((mainY + $2)); }
in_main 1324 52
xdotool click 1
sleep 3
import -window root "$shots/ardour-mixer.png"

rolling() {
    local a b
    a=$(import -window root -crop 150x25+790+180 rgb:- | md5sum)
    sleep 0.7
    b=$(import -window root -crop 150x25+790+180 rgb:- | md5sum)
    [ "$a" != "$b" ]
}
editor_height() { xwininfo -id "$editor" | awk '/Height:/ { print $2 }'; }

# check FORMAT STRIP_X: opens the format's window from the mixer strip and checks its keys.
check() {
    local format=$1 x y
    in_main "$2" 186
    xdotool click --repeat 2 --delay 80 1
    plugin=$(find_window 20 --name "^$format: VEXEL SAMPLER") || { fail "$format: no plug-in window (see $shots/ardour-stuck.png)"; import -window root "$shots/ardour-stuck.png"; return; }
    sleep 3
    # Our editor: the 600-wide window inside the host's.
    editor=$(xwininfo -children -id "$plugin" | awk '/600x231/ { print $1; exit }')
    [ -n "$editor" ] || editor=$(xwininfo -root -tree | awk '/600x231/ { id = $1 } END { print id }')
    read -r x y < <(xwininfo -id "$editor" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { print x, $4 }')
    at() { xdotool mousemove $((x + $1)) $((y + $2)); }

    # A take (MONITOR, RECORD, STOP REC) so that the edit tools can show.
    at 100 207; xdotool click 1; sleep 0.5
    at 180 207; xdotool click 1; sleep 1.5; xdotool click 1; sleep 1
    editor=$(xwininfo -root -tree | awk -v at="+$x+$y" 'index($0, at) && /has no name/ { id = $1 } END { print id }')
    local withTake
    withTake=$(editor_height)

    at 5 100; xdotool click 1; sleep 0.4
    xdotool mousemove 1000 650; sleep 0.5
    xdotool key space; sleep 0.5
    rolling && echo "$format: Space after a click in our window and the pointer moved away starts the transport" || fail "$format: Space did not reach Ardour"
    xdotool key space; sleep 0.5
    rolling && fail "$format: Space did not stop the transport" || true

    at 300 50; sleep 0.5
    xdotool key e; sleep 1
    [ "$(editor_height)" -gt "$withTake" ] && echo "$format: E over our window opens the edit tools" || fail "$format: E did not reach our window"
    xdotool key e; sleep 1
    [ "$(editor_height)" -eq "$withTake" ] || fail "$format: E did not close the edit tools"
    xdotool key Tab; sleep 0.5
    import -window root "$shots/ardour-$format-tab.png"
    xdotool mousemove 1000 650; sleep 0.5
    xdotool key space; sleep 0.5
    rolling && echo "$format: Space works again after Tab and the pointer moved away" || fail "$format: Space did not reach Ardour after Tab"
    xdotool key space; sleep 0.5
    xdotool windowunmap "$plugin"; sleep 1
}

check VST3 338
check LV2 449
[ "$failures" -eq 0 ] || { tail -20 "$work/ardour.log"; exit 1; }
echo "all key checks passed in Ardour"
