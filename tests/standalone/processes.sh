# Sourced by the standalone checks: the processes a check starts, stopped in reverse
# order at exit, each first with SIGINT and a chance to shut down cleanly; a private Xvfb
# display and a window manager on it. Expects `work` (a temporary folder, removed at exit)
# to be set.

pids=()

# Whether a pid is still a process this script started. One that has ended leaves its pid
# free, and on a busy machine (pid_max 32768, wrapping within minutes) another lane's
# process can have it by now: its Xvfb, say, which a signal meant for ours would end.
# An ended child not yet reaped counts as ended.
is_ours() {
    local parent state
    read -r parent state < <(ps -o ppid=,stat= -p "$1" 2>/dev/null) || return 1
    [ "$parent" = "$BASHPID" ] && [ "${state#Z}" = "$state" ]
}

stop_processes() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        is_ours "$pid" || continue
        kill -INT "$pid" 2>/dev/null || continue
        for _ in $(seq 1 50); do
            is_ours "$pid" || break
            sleep 0.1
        done
        if is_ours "$pid"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap stop_processes EXIT

# Starts Xvfb on a display of its own and exports DISPLAY, once a client can connect to it
# and the server answering is ours. Checks run two at a time: a display number just given
# up by another check's server can still be served by it for a moment as it shuts down
# (CI saw a client connect and openbox fail right after), so each check takes a random
# number from 100 to 899 instead of the lowest free one, and another if that one is busy.
start_xvfb() {
    local attempt number
    for attempt in 1 2 3 4 5; do
        number=$((100 + RANDOM % 800))
        [ -e "/tmp/.X$number-lock" ] && continue
        Xvfb ":$number" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb$attempt.log" 2>&1 &
        xvfb_pid=$!
        pids+=($xvfb_pid)
        export DISPLAY=":$number"
        for _ in $(seq 1 50); do
            kill -0 "$xvfb_pid" 2>/dev/null || break
            # The lock names the server that holds the number: one started a moment
            # before ours on the same number answers xprop too, and ours then exits.
            xprop -root >/dev/null 2>&1 && kill -0 "$xvfb_pid" 2>/dev/null \
                && [ "$(tr -d ' \n' <"/tmp/.X$number-lock" 2>/dev/null)" = "$xvfb_pid" ] && return 0
            sleep 0.1
        done
        echo "Xvfb on $DISPLAY did not serve it (attempt $attempt):" >&2
        cat "$work/xvfb$attempt.log" >&2
        kill -KILL "$xvfb_pid" 2>/dev/null || true
    done
    echo "no Xvfb display could be started"
    exit 1
}

# A window manager on that display, so that windows are mapped and decorated as on a desktop.
# Ready once it has announced itself on the root window (up to 10 s). A display that stops
# serving before openbox is up (CI saw openbox refused by a display xprop had just reached)
# is replaced by a new one, up to three times, with what both programs said.
start_window_manager() {
    local attempt
    for attempt in 1 2 3; do
        openbox --sm-disable >"$work/openbox$attempt.log" 2>&1 &
        local openbox_pid=$!
        pids+=($openbox_pid)
        for _ in $(seq 1 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
            kill -0 "$openbox_pid" 2>/dev/null || break
            sleep 0.1
        done
        echo "openbox did not start on $DISPLAY (attempt $attempt):" >&2
        cat "$work/openbox$attempt.log" >&2
        kill -0 "$xvfb_pid" 2>/dev/null && echo "(its Xvfb still runs)" >&2 || { echo "(its Xvfb has ended:)" >&2; cat "$work"/xvfb*.log >&2; }
        kill -KILL "$openbox_pid" "$xvfb_pid" 2>/dev/null || true
        [ "$attempt" -lt 3 ] && start_xvfb
    done
    echo "openbox did not start on any display"
    exit 1
}

# Runs a check until it holds, for up to a number of seconds; then fails naming what it
# waited for (through the script's `fail` when it has one).
wait_until() {
    local what=$1 seconds=$2 end
    shift 2
    end=$(($(date +%s%N) / 1000000 + seconds * 1000))
    until "$@"; do
        if (($(date +%s%N) / 1000000 >= end)); then
            declare -F fail >/dev/null && fail "waited $seconds s for $what"
            echo "waited $seconds s for $what"
            exit 1
        fi
        sleep 0.1
    done
}

# A digest of a window's pixels, or of the region given as WxH+X+Y.
window_digest() { import -window "$1" ${2:+-crop "$2"} rgb:- 2>/dev/null | md5sum; }

# Whether a window's region (WxH+X+Y) no longer has the digest it had.
region_changed() { [ "$(window_digest "$1" "$2")" != "$3" ]; }

# Whether a window shows a drawn picture: a window not painted yet is one flat colour.
painted() { [ "$(import -window "$1" -format '%k' info: 2>/dev/null || echo 0)" -gt 16 ]; }

# Prints the first window whose name matches (xdotool's search options may come first),
# searching again until one appears, for up to a number of seconds; returns 1 when none
# did. xdotool's own --sync gives up with an X error when a window goes away while it
# looks, as the windows JUCE opens and closes at start do.
find_window() {
    local seconds=$1 found end
    shift
    end=$(($(date +%s%N) / 1000000 + seconds * 1000))
    while :; do
        found=$(xdotool search "$@" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && echo "$found" && return 0
        (($(date +%s%N) / 1000000 < end)) || return 1
        sleep 0.1
    done
}
