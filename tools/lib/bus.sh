# shellcheck shell=bash
# Sourced by the scripts that start Tallivo (bash): a session bus of their own, as a desktop
# session has, so that nothing reaches the caller's own bus and libdbus never starts one of its
# own (with dbus-x11 installed it would, through dbus-launch, and write ~/.dbus into the home
# folder the program was given).
#   bus_start           starts dbus-daemon --session; sets bus_address and bus_pid; fails when
#                       the bus does not come up within 30 seconds. It listens on an abstract
#                       socket, which a chrooted client reaches as well.
#   bus_stop            ends it

bus_address=
bus_pid=

bus_start() {
    exec {bus_fd}< <(exec dbus-daemon --session --nofork --nopidfile \
        --address="unix:abstract=/tmp/tallivo-bus-$BASHPID-$RANDOM" --print-address=1 </dev/null 2>/dev/null)
    bus_pid=$!
    read -r -t 30 bus_address <&"$bus_fd" && [ -n "$bus_address" ]
}

bus_stop() {
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null && wait "$bus_pid" 2>/dev/null
    bus_pid=
    bus_address=
    return 0
}
