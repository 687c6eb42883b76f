# Sourced by the checks that run a private JACK server (dummy driver, 44.1 kHz).

# JACK keeps a registry of servers in /dev/shm that a server killed in the middle never
# leaves. Where the system allows it, a check runs in a mount namespace with a /dev/shm
# of its own, so it neither sees nor leaves such state. Call first, with the script's
# arguments: it runs the script again inside the namespace.
use_private_shm() {
    local namespace
    namespace=$(readlink /proc/self/ns/mnt 2>/dev/null || true)
    if [ -z "${VEXEL_CHECK_OUTER_NAMESPACE:-}" ]; then
        for flags in -m -rm; do
            if unshare $flags true 2>/dev/null; then
                exec unshare $flags env VEXEL_CHECK_OUTER_NAMESPACE="$namespace" bash "$0" "$@"
            fi
        done
    fi
    # Only ever mounted inside a namespace of our own, never over the system's /dev/shm.
    if [ -n "${VEXEL_CHECK_OUTER_NAMESPACE:-}" ] && [ "$namespace" != "$VEXEL_CHECK_OUTER_NAMESPACE" ]; then
        mount -t tmpfs tmpfs /dev/shm
    fi
}

# Waits up to 20 s for a port to show on the server.
wait_for_port() {
    for _ in $(seq 1 100); do
        jack_lsp 2>/dev/null | grep -qx "$1" && return 0
        sleep 0.2
    done
    echo "no port $1 on the JACK server, which has:"
    jack_lsp 2>&1 || true
    cat "$work"/*.log
    exit 1
}

# Waits up to 20 s for a client's ports to leave the server (a client that has just quit
# is removed a moment later; one started before that would get another name).
wait_for_client_gone() {
    for _ in $(seq 1 100); do
        jack_lsp 2>/dev/null | grep -q "^$1:" || return 0
        sleep 0.2
    done
    echo "the JACK client $1 is still on the server 20 s after it quit"
    exit 1
}

# Starts a server of the given name (clients must not share it) and waits for it.
# Needs processes.sh for `pids`.
start_jackd() {
    export JACK_DEFAULT_SERVER=$1 JACK_NO_START_SERVER=1
    jackd -n "$1" --no-realtime -d dummy -r 44100 -p 1024 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    wait_for_port "system:capture_1"
}
