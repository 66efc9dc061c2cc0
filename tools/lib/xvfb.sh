# shellcheck shell=bash
# Sourced by the scripts that show Tallivo on a virtual display of their own (bash).
#   xvfb_start [LOG]    starts Xvfb on a display number it picks itself; sets xvfb_display (":N")
#                       and xvfb_pid; fails when the server does not come up within 30 seconds
#   xvfb_window TITLE PID [SECONDS]
#                       prints the id of the first window with exactly that title once it is
#                       mapped, polling the display rather than sleeping a fixed time; fails
#                       when PID ends first or the time (default 60 s) runs out, which only
#                       stops a hang
#   xvfb_stop           ends the server

xvfb_display=
xvfb_pid=

# shellcheck disable=SC2120 # the log is optional
xvfb_start() {
    local log="${1:-/dev/null}" number=""
    # Xvfb writes the display number it chose to the descriptor.
    exec {xvfb_fd}< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp </dev/null 2>"$log")
    xvfb_pid=$!
    read -r -t 30 number <&"$xvfb_fd" || return 1
    xvfb_display=":$number"
}

xvfb_window() {
    local title="$1" pid="$2" tenths=$((${3:-60} * 10)) window
    for _ in $(seq "$tenths"); do
        # xwininfo prints the Cyrillic title as UTF-8 only in a UTF-8 locale.
        window=$(LC_ALL=C.UTF-8 DISPLAY="$xvfb_display" xwininfo -root -tree 2>/dev/null |
            awk -v t="\"$title\"" '!found && index($0, t) { print $1; found = 1 }')
        # Found, and mapped: a picture of it shows what a user sees.
        if [ -n "$window" ] && DISPLAY="$xvfb_display" xwininfo -id "$window" 2>/dev/null |
            grep 'Map State: IsViewable' >/dev/null; then
            echo "$window"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

xvfb_stop() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    return 0
}
