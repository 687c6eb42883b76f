#!/usr/bin/env bash
# MIDI into the plug-in in a real DAW: Ardour 7.3, run by its Lua interpreter on a private
# JACK server, with the built VST3 and LV2 each on a MIDI track of its own (Ardour's
# defaults: strict I/O, the plug-in added as the track's instrument). Each track's plug-in
# state holds a take taken at C2 PAL, a sawtooth of 8 values a period. jack_midiseq plays
# MIDI notes 60 (C2) and then 64 (E2) into a track, jack_rec records the track's output,
# and the output must fall at the note's rate / 8 a second, as the machine plays it.
#   run_ardour_midi_check.sh VST3_BUNDLE LV2_BUNDLE MAKE_STANDALONE_SETTINGS
# Installs Ardour with apt-get when it is missing. Not part of `make test` (Ardour is a
# large package): `make check-ardour`.
set -euo pipefail

vst3=$(realpath "$1")
lv2=$(realpath "$2")
settingsTool=$(realpath "$3")

here=$(dirname "$0")
source "$here/ardour.sh"

start_jackd vexel-ardour-midi

# The session: a MIDI track for each format, the plug-in as its instrument.
cat >"$work/create.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
assert (create_session ("$work/sess", "sess", 44100))
for _, kind in ipairs ({ { ARDOUR.PluginType.VST3, "VST3" }, { ARDOUR.PluginType.LV2, "LV2" } }) do
  local info = ARDOUR.LuaAPI.new_plugin_info ("VEXEL SAMPLER", kind[1])
  assert (not info:isnil (), "no " .. kind[2])
  Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                          true, info, nil, nil, 1, kind[2], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
end
Session:save_state ("", false, false, false, false, false)
close_session ()
LUA
ardour7-lua "$work/create.lua" >"$work/create.log" 2>&1 || { cat "$work/create.log"; exit 1; }

# Both plug-ins' states with the take, where Ardour keeps them: the VST3's inside the
# preset chunk in the session file, the LV2's as the state string in its state folder.
"$settingsTool" --state-with-take "$work/state.bin" "$work/state.txt"
python3 - "$work" <<'PY'
import base64, glob, re, struct, sys
work = sys.argv[1]
state = open(f"{work}/state.bin", "rb").read()

def with_take(preset):
    # A VST3 preset: 'VST3', version, class id, the chunk list's offset; our state opens
    # the component chunk, followed by the wrapper's own data.
    list_at = struct.unpack_from("<q", preset, 40)[0]
    entries = [(preset[list_at + 8 + 20 * i:list_at + 12 + 20 * i],) + struct.unpack_from("<qq", preset, list_at + 12 + 20 * i)
               for i in range(struct.unpack_from("<i", preset, list_at + 4)[0])]
    comp = next(e for e in entries if e[0] == b"Comp")
    ours = preset[comp[1]:comp[1] + comp[2]]
    xml_end = 8 + (struct.unpack_from("<I", ours, 4)[0] & 0x7FFFFFFF) + 1
    old_length = xml_end + 40 + struct.unpack_from("<I", ours, xml_end + 8)[0]
    grown = len(state) - old_length
    data = preset[48:comp[1]] + state + ours[old_length:] + preset[comp[1] + comp[2]:list_at]
    table = b"List" + struct.pack("<i", len(entries))
    for name, offset, size in entries:
        table += name + struct.pack("<qq", offset + (grown if offset > comp[1] else 0), size + (grown if name == b"Comp" else 0))
    return preset[:40] + struct.pack("<q", list_at + grown) + data + table

session = f"{work}/sess/sess.ardour"
text = open(session).read()
text, n = re.subn(r"<chunk>(.*?)</chunk>", lambda m: "<chunk>" + base64.b64encode(with_take(base64.b64decode(m.group(1)))).decode() + "</chunk>", text, flags=re.S)
assert n == 1, "no VST3 chunk in the session"
open(session, "w").write(text)

lv2_text = open(f"{work}/state.txt").read().strip()
files = glob.glob(f"{work}/sess/plugins/*/state*/state.ttl")
assert files, "no LV2 state in the session"
for name in files:
    ttl = open(name).read()
    ttl, n = re.subn(r'(StateString> )"[^"]*"', lambda m: m.group(1) + '"' + lv2_text + '"', ttl)
    assert n == 1, "no state string in " + name
    open(name, "w").write(ttl)
PY

# The session on JACK, running until told to stop.
cat >"$work/run.lua" <<LUA
AudioEngine:set_backend ("JACK", "ardour", "")
assert (AudioEngine:start (false) == 0)
assert (load_session ("$work/sess", "sess"))
io.open ("$work/running", "w"):close ()
while not ARDOUR.LuaAPI.file_test ("$work/stop", ARDOUR.LuaAPI.FileTest.Exists) do
  ARDOUR.LuaAPI.usleep (100000)
end
close_session ()
LUA
ardour7-lua "$work/run.lua" >"$work/run.log" 2>&1 &
pids+=($!)
wait_until "Ardour to load the session" 120 test -e "$work/running"
wait_for_port "ardour:VST3/midi_in 1"
wait_for_port "ardour:LV2/midi_in 1"

# Falls a second in a recording: each time the output, having been in the top quarter of
# its range, reaches the bottom quarter (a wrap of the sawtooth, however many samples the
# band-limited step takes).
falls() {
    sox "$1" -t raw -e floating-point -b 32 -c 1 - remix 1 | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
values = struct.unpack("<%df" % (len(data) // 4), data)
peak = max(abs(v) for v in values) or 1.0
count, high = 0, False
for v in values:
    if v > 0.5 * peak:
        high = True
    elif v < -0.5 * peak and high:
        count, high = count + 1, False
print(count / (len(values) / 44100.0))'
}

# check FORMAT NOTE EXPECTED: the note into the track, started every second and held for
# nearly all of it (whenever the sequencer's connection is made), and a second of the
# track's output recorded.
check() {
    local format=$1 note=$2 expected=$3 measured
    if ! jack_lsp | grep -qx "ardour:$format/audio_out 1"; then
        fail "$format: Ardour gave the MIDI track no audio output (it takes the plug-in for an effect: strict I/O keeps the track's MIDI-only signal)"
        return
    fi
    jack_midiseq "seq$note$format" 44100 0 "$note" 44000 >"$work/seq.log" 2>&1 &
    local seq=$!
    pids+=($seq)
    wait_for_port "seq$note$format:out"
    jack_connect "seq$note$format:out" "ardour:$format/midi_in 1"
    sleep 1.2
    rm -f "$work/out.wav"
    (cd "$work" && timeout 10 jack_rec -f out.wav -d 1 "ardour:$format/audio_out 1" "ardour:$format/audio_out 2" >"$work/rec.log" 2>&1) || true
    kill "$seq" 2>/dev/null || true
    wait_for_client_gone "seq$note$format"
    [ -s "$work/out.wav" ] || { fail "$format: nothing recorded: $(cat "$work/rec.log")"; return; }
    measured=$(falls "$work/out.wav")
    if python3 -c "import sys; sys.exit(0 if abs($measured - $expected) <= 0.01 * $expected else 1)"; then
        echo "$format: MIDI note $note plays the take at $measured falls a second (the machine's $expected)"
    else
        fail "$format: MIDI note $note gave $measured falls a second, the machine's are $expected"
    fi
}

# C2 and E2 under PAL: 3546895 / 428 and 3546895 / 339 values a second, 8 values a fall.
for format in VST3 LV2; do
    check "$format" 60 1035.9
    check "$format" 64 1307.9
done

touch "$work/stop"
[ "$failures" -eq 0 ] || { tail -20 "$work/run.log"; exit 1; }
echo "MIDI plays the take in Ardour, in the VST3 and the LV2"
