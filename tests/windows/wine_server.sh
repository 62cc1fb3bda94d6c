#!/bin/sh
# Wine's server for the tests' prefix ($WINEPREFIX), kept running for as long as the tests that
# run Windows programs there:
#   wine_server.sh start WINE WINESERVER   ends whatever runs on the prefix, sets the prefix up
#                                          and starts a server that stays
#   wine_server.sh stop WINE WINESERVER    ends every Wine process of the prefix, and waits
#   wine_server.sh remove WINE WINESERVER  stops, then removes the prefix and the directory that
#                                          Debian's Wine made for its server in the temporary
#                                          folder, which would otherwise stay behind
# Debian's Wine server ends as soon as no Windows program runs on it. A program that starts
# while it ends can fail before it runs: its connection is reset ("wine client error:0: recvmsg:
# Connection reset by peer"), or it finds no server and none can start yet. Tests that start
# one Windows program after another meet that whenever none runs for a moment (3 runs in 10 of
# the figure tests under load). The server started here stays until 60 s after the last program
# on it ended: far longer than any pause between two programs of a test, and short enough that
# a server left by a test that was killed goes by itself.
#
# Wine's own programs are named by their full path: Wine runs a program named without one
# through start.exe, which starts it as a second process, and under load that second process
# sometimes died while starting ("ShellExecuteEx failed: Internal error", 1 run in 2 of the
# Windows tests under load, with a new prefix each run).
set -eu
action=${1:-} wine=${2:-} wineserver=${3:-}
wineboot='C:\windows\system32\wineboot.exe'

# Ends every Wine process of the prefix, and waits until they are gone.
stop() {
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
}

case "$action" in
    start)
        stop
        # Set the prefix up, or bring it up to date; the server that does so ends with it.
        "$wine" "$wineboot" --init
        "$wineserver" -w
        # The server, and the processes Wine starts on it, write to a log in the prefix: they
        # outlive this script, and must not hold its output open, which the tests' runner reads
        # to its end. One program runs on the new server, so that its 60 s count starts even if
        # no test follows.
        log=$WINEPREFIX/wine_server.log
        if ! { "$wineserver" -p60 && "$wine" "$wineboot" --init; } </dev/null >"$log" 2>&1; then
            cat "$log" >&2
            exit 1
        fi
        ;;
    stop) stop ;;
    remove)
        stop
        name=$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)
        case "$name" in
            wine-??????) rm -rf "${TMPDIR:-/tmp}/$name" ;;
        esac
        rm -rf "$WINEPREFIX"
        ;;
    *)
        echo "usage: $0 start|stop|remove WINE WINESERVER" >&2
        exit 2
        ;;
esac
