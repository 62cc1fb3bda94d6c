#!/bin/sh
# Wine's server for a prefix ($WINEPREFIX), started and ended once by the one that owns it, so
# that programs run one after another never meet a server that is ending:
#   wine_server.sh prepare WINE WINESERVER  sets the prefix up, keeps a copy of it in
#                                           $WINEPREFIX-prepared, and starts its server
#   wine_server.sh start WINE WINESERVER    starts the prefix's server
#   wine_server.sh stop WINE WINESERVER     ends every Wine process of the prefix, and waits
#   wine_server.sh remove WINE WINESERVER   stops, then removes the prefix, its copy and the
#                                           folder that Debian's Wine made for its server
# Wine's own programs are named by their full path: one named without it runs through start.exe
# as a second process, which under load sometimes died while starting.
set -eu
action=${1:-} wine=${2:-} wineserver=${3:-}
wineboot='C:\windows\system32\wineboot.exe'

# Ends every Wine process of the prefix, and waits until they are gone.
stop() {
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
}

# Starts the prefix's server, to stay until it is ended, and Wine's own services on it (services,
# plugplay, winedevice), which stay with it. They outlive this script and must not hold its
# output open, which the tests' runner reads to its end: they write to a log in the prefix.
# Started by a test's first program instead, the services would hold that test's output open,
# and its runner would wait for them until the test timed out.
start() {
    log=$WINEPREFIX/wine_server.log
    if ! { "$wineserver" -p && "$wine" "$wineboot"; } </dev/null >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
}

case "$action" in
    prepare)
        stop
        # Two programs started at once on a new prefix race each other while it is set up, so
        # it is set up first, alone; the server that does so ends with it.
        "$wine" "$wineboot" --init
        "$wineserver" -w
        # The copy names no server directory of its own: Wine makes one for each copy of it.
        rm -rf "$WINEPREFIX-prepared"
        cp -a "$WINEPREFIX" "$WINEPREFIX-prepared"
        rm -f "$WINEPREFIX-prepared/wineserver" "$WINEPREFIX-prepared/wine_server.log"
        start
        ;;
    start) start ;;
    stop) stop ;;
    remove)
        stop
        name=$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)
        case "$name" in
            wine-??????) rm -rf "${TMPDIR:-/tmp}/$name" ;;
        esac
        rm -rf "$WINEPREFIX" "$WINEPREFIX-prepared"
        ;;
    *)
        echo "usage: $0 prepare|start|stop|remove WINE WINESERVER" >&2
        exit 2
        ;;
esac
