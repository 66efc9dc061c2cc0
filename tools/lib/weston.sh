# shellcheck shell=bash
# Sourced by the scripts that show Tallivo on a Wayland compositor of their own (bash): Debian's
# weston, headless, drawing with its CPU renderer so that a picture can be taken, and with
# --debug, which lets weston-screenshooter take one.
#   weston_start DIR    starts weston with its runtime folder, settings and log in DIR; sets
#                       weston_socket (for WAYLAND_DISPLAY), weston_runtime (for XDG_RUNTIME_DIR)
#                       and weston_pid; fails when the socket is not there within 30 seconds
#   weston_shot OUT     saves a picture of the whole screen, 1024 x 768, to OUT
#   weston_stop         ends the compositor
# The screen is one colour, weston_background, with no panel, so that a window stands out of it.

weston_socket=
weston_runtime=
weston_pid=
weston_background='#204060'

weston_start() {
    local dir="$1"
    weston_runtime="$dir/runtime"
    weston_socket=wayland-tallivo
    mkdir -p "$weston_runtime"
    chmod 700 "$weston_runtime"
    cat >"$dir/weston.ini" <<INI
[core]
idle-time=0
[shell]
background-color=0xff${weston_background#\#}
panel-position=none
locking=false
animation=none
startup-animation=none
INI
    # Nothing of the caller's session: no display of theirs, no bus, no runtime folder.
    env -i PATH=/usr/bin:/bin HOME="$dir" XDG_RUNTIME_DIR="$weston_runtime" \
        weston --config="$dir/weston.ini" --backend=headless-backend.so --use-pixman \
        --width=1024 --height=768 --socket="$weston_socket" --debug \
        </dev/null >"$dir/weston.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 300); do
        [ -S "$weston_runtime/$weston_socket" ] && return 0
        kill -0 "$weston_pid" 2>/dev/null || break
        sleep 0.1
    done
    tail -n 20 "$dir/weston.log"
    return 1
}

weston_shot() {
    local out="$1" work
    work=$(mktemp -d)
    # The screenshooter names its picture after the time, in the current directory.
    (cd "$work" && env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$weston_runtime" \
        WAYLAND_DISPLAY="$weston_socket" timeout 30 weston-screenshooter </dev/null >/dev/null 2>&1) &&
        mv "$work"/*.png "$out"
    local rc=$?
    rm -rf "$work"
    return $rc
}

weston_stop() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    weston_pid=
    return 0
}
