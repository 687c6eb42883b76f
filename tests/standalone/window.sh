# Sourced by the checks that click the real standalone app: starting it and our JACK
# probe, clicking editor points, reading screenshots. Expects processes.sh and jack.sh,
# and `app`, `probe`, `work` and a `fail` function to be set.

window=""
start_app() {
    "$app" >"$work/app$1.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    window=$(find_window 30 --name '^VEXEL SAMPLER$') || fail "no window"
    wait_for_port "VEXEL SAMPLER:out_1"
    wait_until "the app's window to be painted" 10 painted "$window"
}

# The window's inner size; the editor sits in it below JUCE's own title bar.
size() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }

# Clicks an editor point (x, y) at the current zoom, measuring the frame each time, and
# waits until the control under it shows the click (every control clicked here changes
# its look or the window's size); `click_only` does not wait, for a click that opens a
# dialog instead.
click_only() {
    local zoom=$1 x=$2 y=$3 geometry height top
    geometry=$(size)
    height=${geometry#*x}
    top=$((height - $4 * zoom - 1))
    xdotool mousemove --window "$window" $((1 + x * zoom)) $((top + y * zoom)) click 1
}
click() {
    local around before
    around=$(clicked_region "$@")
    before=$(window_digest "$window" "$around")
    click_only "$@"
    wait_until "the click at editor point ($2, $3) to show" 5 region_changed "$window" "$around" "$before"
}
clicked_region() {
    local zoom=$1 geometry height
    geometry=$(size)
    height=${geometry#*x}
    echo "$((8 * zoom))x$((6 * zoom))+$((1 + ($2 - 4) * zoom))+$((height - $4 * zoom - 1 + ($3 - 3) * zoom))"
}

# Our JACK client, fed commands through a FIFO; it describes one second of the app's
# output per "capture" (see jack_probe). Started again with the app.
probe_pid=""
start_probe() {
    [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null || true
    rm -f "$work/probe.fifo" "$work/probe.out"
    mkfifo "$work/probe.fifo"
    exec {probe_in}<>"$work/probe.fifo"
    "$probe" "VEXEL SAMPLER" <"$work/probe.fifo" >"$work/probe.out" 2>"$work/probe.err" &
    probe_pid=$!
    pids+=($probe_pid)
    for _ in $(seq 1 50); do
        if grep -q ready "$work/probe.out" 2>/dev/null; then
            # JUCE's JACK device restarts its callback (from its message thread, so at a
            # moment that depends on what the app is doing) once it sees the new
            # connections, which loses a period: the first second after connecting is not
            # a measurement.
            probe_line >/dev/null
            return 0
        fi
        sleep 0.1
    done
    fail "the JACK client did not connect: $(cat "$work/probe.err")"
}

probe_line() {
    local before line
    for attempt in 1 2 3; do
        before=$(wc -l <"$work/probe.out")
        echo capture >&"$probe_in"
        for _ in $(seq 1 100); do
            [ "$(wc -l <"$work/probe.out")" -gt "$before" ] && break
            sleep 0.1
        done
        line=$(tail -n 1 "$work/probe.out")
        # A second in which the JACK server lost a period is not the app's whole output.
        [ "$(field xruns "$line")" = 0 ] && break
        echo "the JACK server lost a period during capture $attempt: $line" >&2
    done
    echo "$line"
}

field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) print $(i + 1) }' <<<"$2"; }

# Whether a region of a screenshot (w x h at x, y, in window pixels) holds a colour.
has_colour() {
    convert "$1" -crop "$2x$3+$4+$5" +repage -unique-colors txt:- | grep -qi "#$6"
}
