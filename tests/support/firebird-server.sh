#!/bin/bash
# The machine's Firebird server on 127.0.0.1:3050 for the tests that reach a company through a
# server. "start" starts it (its guardian, as the firebird user) unless it runs already; "stop"
# ends it, guardian and server, once no test run that asked for it is left, and only when a test
# run started it. Test runs at the same time (ctest --parallel, or several build trees) share the
# one server: each registers the process that ran this script (ctest for its fixture, or a test
# program run on its own), and the last one out ends it.
set -u

state=/tmp/kx-firebird-server
guard=/usr/sbin/fbguard

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

mkdir -p "$state/users" || exit 0
if [ ! -O "$state" ]; then
    echo "firebird-server.sh: $state belongs to another user; the server is left as it is" >&2
    exit 0
fi
exec 9>"$state/lock"
flock 9

case "${1:-}" in
start)
    touch "$state/users/$PPID"
    listening && exit 0
    [ -x "$guard" ] && [ "$(id -u)" -eq 0 ] || exit 0
    install -d -o firebird -m 0700 "$state/guard" || exit 0
    rm -f "$state/guard/server.pid"
    su -s /bin/sh firebird -c "$guard -pidfile $state/guard/server.pid -daemon -forever"
    for _ in $(seq 50); do
        listening && break
        sleep 0.2
    done
    [ -s "$state/guard/server.pid" ] && touch "$state/started"
    ;;
stop)
    rm -f "$state/users/$PPID"
    for user in "$state"/users/*; do
        [ -e "$user" ] || continue
        kill -0 "${user##*/}" 2>/dev/null || rm -f "$user"
    done
    [ -z "$(ls -A "$state/users")" ] && [ -f "$state/started" ] || exit 0
    # The pid file holds the server's process id; the guardian is its parent, and ending the
    # guardian ends the server it watches.
    server=$(cat "$state/guard/server.pid" 2>/dev/null)
    if [ -n "$server" ]; then
        parent=$(awk '{ print $4 }' "/proc/$server/stat" 2>/dev/null)
        [ -n "$parent" ] && [ "$(cat "/proc/$parent/comm" 2>/dev/null)" = fbguard ] && kill "$parent"
        kill "$server" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$server" 2>/dev/null || listening || break
            sleep 0.2
        done
    fi
    rm -f "$state/started" "$state/guard/server.pid"
    ;;
*)
    echo "usage: firebird-server.sh start|stop" >&2
    exit 2
    ;;
esac
exit 0
