#!/usr/bin/env bash
# Our files loaded in the trackers they are for: vexel-sample writes a 0.6 s sine at C2 as
# one-shot and looped IFF and WAV files; MilkyTracker and Schism Tracker each load a file
# on a private Xvfb display (MilkyTracker from its command line, Schism through its Load
# Sample browser) and save a module (XM, IT), and compare_sample.py reads the module's
# sample back: its length, values, loop start and loop length must be what the file is
# meant to give, read as the 8SVX format reads it. Then each loads our modules (a kit, and
# a looped take played from the kit's 9xx offsets) and saves them again, and compare_module.py reads
# the samples and the first pattern back. Skipped (77) where a tracker is missing.
#
#   run_tracker_check.sh <vexel-sample> <shots folder>
set -euo pipefail

sampler=$1 shots=$2
here=$(cd "$(dirname "$0")" && pwd)

for tool in milkytracker schismtracker Xvfb xdotool sox python3 import; do
    if ! command -v "$tool" >/dev/null; then
        echo "tracker check skipped: $tool is not installed (make setup installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
source "$here/../standalone/processes.sh"
mkdir -p "$shots"
start_xvfb
export SDL_AUDIODRIVER=dummy

fail() {
    echo "tracker check: $*"
    import -window root "$shots/tracker-failure.png" 2>/dev/null || true
    exit 1
}

# The files, each in a folder of its own (Schism's browser then lists it alone).
sox -n -r 44100 -c 1 -b 16 "$work/sine.wav" synth 0.6 sine 130.81 vol 0.5
write() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    "$sampler" --force "$@" --output "$work/$name/$name" "$work/sine.wav" >/dev/null
}
write oneshot.iff
write oneshot-milky.iff --milkytracker
write oneshot.wav --format wav
write loop.iff --loop 0.2
write loop-milky.iff --loop 0.2 --milkytracker
write xfade.iff --loop 0.2 --loop-crossfade 20
write xfade-milky.iff --loop 0.2 --loop-crossfade 20 --milkytracker
write loop-milky.wav --format wav --loop 0.2 --milkytracker

# MilkyTracker loads the file named on its command line; its Save As dialog (the "As..."
# button, its name field and Ok, at their places in its 640 x 480 window) saves the XM in
# the folder it started in. Each click waits for what it needs to see: the main screen
# (the grey "As..." button, not the start-up picture), then the dialog's grey Ok button.
pixel() { import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | tail -n 1 | sed -E 's/^[^(]*\(([0-9]+).*/\1/'; }
grey_at() { [ "$(pixel "$1" "$2" "$3")" = 180 ]; }

# Waits up to a number of tenths of a second for a command to succeed, without failing.
within() {
    local tenths=$1
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Each start gets three tries at the dialog; a MilkyTracker that never shows its main
# screen or its dialog is killed and started again, up to three times.
milkytracker_module() {
    local file=$1 module=$2 pid window tries starts X Y
    for starts in 1 2 3; do
        (cd "$(dirname "$module")" && HOME=$work/home-mt exec milkytracker "$file" >"$work/milkytracker.log" 2>&1) &
        pid=$!
        if window=$(find_window 30 --class milkytracker) && within 300 grey_at "$window" 216 72; then
            sleep 0.5
            xdotool windowfocus "$window"
            eval "$(xdotool getwindowgeometry --shell "$window")"
            at() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1 && sleep 0.3; }
            for tries in 1 2 3; do
                at 216 72
                if within 100 grey_at "$window" 289 334; then
                    at 320 313
                    xdotool key End
                    xdotool key --repeat 24 BackSpace
                    xdotool type "$(basename "$module")"
                    at 289 334
                    within 30 test -s "$module" && break
                fi
                import -window root "$shots/milkytracker-try-$starts-$tries.png" 2>/dev/null || true
                xdotool key Escape
                sleep 1
            done
        else
            import -window root "$shots/milkytracker-start-$starts.png" 2>/dev/null || true
            echo "MilkyTracker did not show its main screen (start $starts), starting it again"
        fi
        sleep 0.5
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        [ -s "$module" ] && return 0
    done
    fail "MilkyTracker saved no module for $(basename "$file")"
}

# Schism Tracker, started in the file's folder with OPEN (the folder, or the module itself)
# on its command line; SAVE, a function given the window, its try and the module's name,
# then saves. Each start waits for the window; a start that shows none is tried again.
schism_save() {
    local file=$1 module=$2 open=$3 save=$4 pid tries window
    mkdir -p "$work/home-schism"
    for tries in 1 2 3; do
        (cd "$(dirname "$file")" && HOME=$work/home-schism exec schismtracker "$open" >"$work/schism.log" 2>&1) &
        pid=$!
        if ! window=$(find_window 30 --class schism); then
            # CI once saw no window within 30 s: say what Schism and the display said, and
            # start it again (on a new display if its own has gone).
            kill -0 "$pid" 2>/dev/null && echo "Schism Tracker runs without a window (try $tries):" ||
                echo "Schism Tracker ended without a window (try $tries):"
            cat "$work/schism.log"
            import -window root "$shots/schism-start-$tries.png" 2>/dev/null || true
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            if ! kill -0 "$xvfb_pid" 2>/dev/null; then
                echo "(its Xvfb on $DISPLAY has ended; a new one:)"
                cat "$work"/xvfb*.log
                start_xvfb
            fi
            continue
        fi
        sleep 2
        xdotool windowfocus "$window"
        "$save" "$window" "$tries" "$(basename "$module")"
        within 30 test -s "$module" || import -window root "$shots/schism-save-$tries.png" 2>/dev/null || true
        sleep 0.5
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        [ -s "$module" ] && return 0
    done
    fail "Schism Tracker saved no module for $(basename "$file")"
}

# Past its start-up box, F3 and Enter open Load Sample in the folder ("/", "..", then the
# file); F10 saves the module as IT.
schism_load_sample_and_save() {
    local keys
    for keys in Return F3 Return Down Down Return F10; do
        xdotool key "$keys"
        sleep 0.5
        [ -n "${TRACKER_DEBUG:-}" ] && import -window root "$shots/schism-$2-$keys.png"
    done
    xdotool type "$3"
    xdotool key Return
}

# With our module loaded: F10 opens Save Module, IT is chosen (its button at the dialog's
# right) and the name typed into the Filename field at the bottom.
schism_save_as_it() {
    local X Y
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool key F10
    sleep 0.5
    xdotool mousemove $((X + 588)) $((Y + 107)) click 1
    sleep 0.5
    xdotool mousemove $((X + 200)) $((Y + 371)) click 1
    sleep 0.5
    xdotool type "$3"
    xdotool key Return
}

# check TRACKER FILE [REFERENCE]: the module TRACKER made of FILE, against the IFF
# REFERENCE for a sample file, against FILE itself for one of our modules.
check() {
    local tracker=$1 file=$work/$2/$2 reference=${3:+$work/$3/$3} module
    if [ "$tracker" = milkytracker ]; then
        # Beside the files, the XM would be listed in Schism's browser.
        mkdir -p "$work/modules"
        module=$work/modules/$2.xm
        milkytracker_module "$file" "$module"
    elif [ -n "$reference" ]; then
        module=$work/$2/schism.it
        schism_save "$file" "$module" "$(dirname "$file")" schism_load_sample_and_save
    else
        module=$work/$2/schism.it
        schism_save "$file" "$module" "$file" schism_save_as_it
    fi
    echo -n "$tracker, $2: "
    if [ -n "$reference" ]; then
        python3 "$here/compare_sample.py" "$module" "$file" "$reference" || fail "$tracker read $2 wrong"
    else
        python3 "$here/compare_module.py" "$module" "$file" || fail "$tracker read $2 wrong"
    fi
}

check milkytracker oneshot.iff oneshot.iff
check milkytracker oneshot-milky.iff oneshot.iff
check milkytracker oneshot.wav oneshot.iff
check milkytracker loop-milky.iff loop.iff
check milkytracker xfade-milky.iff xfade.iff
check milkytracker loop-milky.wav loop.iff

check schism oneshot.iff oneshot.iff
check schism oneshot-milky.iff oneshot.iff
check schism oneshot.wav oneshot.iff
check schism loop.iff loop.iff
check schism xfade.iff xfade.iff

# Our modules loaded whole and saved back as each tracker saves (XM, IT): a kit of four
# slices, each a sample, and the same slices on the 9xx grid, one looped sample played
# from their offsets. The samples and the first pattern's notes and commands must be ours.
write kit.mod --format mod --slices 4
write grid.mod --format mod --slices 4 --9xx-grid --loop 0.2

for tracker in milkytracker schism; do
    for name in kit.mod grid.mod; do
        check "$tracker" "$name"
    done
done

echo "tracker check: every file loaded as meant"
