#!/bin/sh
# Runs one Windows program under the build tree's own Wine prefix.
# Usage: wine-run.sh program.exe [arguments...]
#
# The prefix is made once per build tree (under a lock, so parallel tests
# can all start it); the program's output goes to a file first because
# Wine's helper processes inherit the standard handles and would keep
# CTest waiting.
#
# With VANTREL_SANDBOX=1 (tests that show windows or use the program's data
# folders) the program runs in a sandbox of its own instead: a copy of the
# prefix as it was made (wine-sandbox.sh), its own wineserver and its own
# Xvfb display, so that many such tests run side by side without seeing
# each other's windows, files or keyboard focus. Everything the sandbox
# started is stopped and the sandbox removed when the program ends.
set -u
exe=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

build=${VANTREL_BUILD_DIR:-}
if [ -z "$build" ]; then
    d=$(cd "$(dirname "$exe")" && pwd)
    while [ "$d" != "/" ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
    build=$d
fi

# VANTREL_PREFIX names another prefix of the build tree for tests that must
# not share the common one (the web tests' "wine-web"); a sandbox is a copy
# of the prefix the test names.
shared="$build/${VANTREL_PREFIX:-wine}"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
base_overrides="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDLLOVERRIDES="${base_overrides}${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

"$here/wine-prefix.sh" "$shared" || exit 1

out=""
sandbox=""
xvfb_pid=""
finish() {
    if [ -n "$sandbox" ]; then
        # Every process of the sandbox's prefix, then its display. SIGINT
        # makes the server end its clients first; a server ended by SIGTERM
        # leaves services.exe, explorer.exe and the rest running for ever.
        WINEPREFIX="$sandbox/wine" wineserver -k2 >/dev/null 2>&1
        WINEPREFIX="$sandbox/wine" wineserver -w >/dev/null 2>&1
        # Whatever still names the prefix (a client the server lost).
        for env in /proc/[0-9]*/environ; do
            if grep -qxz "WINEPREFIX=$sandbox/wine" "$env" 2>/dev/null; then
                pid=${env#/proc/}
                kill -9 "${pid%/environ}" 2>/dev/null
            fi
        done
        [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
        rm -rf "$sandbox"
    fi
    [ -n "$out" ] && rm -f "$out"
}
trap 'finish; exit 1' INT TERM HUP

if [ "${VANTREL_SANDBOX:-0}" = 1 ]; then
    mkdir -p "$build/sandboxes"
    sandbox=$(mktemp -d "$build/sandboxes/run.XXXXXX") || exit 1
    "$here/wine-sandbox.sh" "$shared" "$sandbox/wine" || { finish; exit 1; }
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$sandbox/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    # The display number is written once Xvfb accepts connections.
    i=0
    while [ ! -s "$sandbox/display" ] && [ $i -lt 200 ] && kill -0 "$xvfb_pid" 2>/dev/null; do
        sleep 0.02
        i=$((i + 1))
    done
    if [ ! -s "$sandbox/display" ]; then
        echo "wine-run.sh: the sandbox's Xvfb did not start" >&2
        finish
        exit 1
    fi
    export DISPLAY=":$(head -n1 "$sandbox/display")"
    export WINEPREFIX="$sandbox/wine"
    export HOME="$sandbox/home"
    # The wineserver keeps its socket folder under TMPDIR: it goes with the sandbox.
    mkdir -p "$sandbox/tmp"
    export TMPDIR="$sandbox/tmp"
else
    export WINEPREFIX="$shared"
    export HOME="$build/home"
fi
mkdir -p "$HOME"

out=$(mktemp "${TMPDIR:-/tmp}/vantrel-run.XXXXXX")
wine "$exe" "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
finish
exit $rc
