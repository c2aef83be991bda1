#!/bin/sh
# Runs one Windows program under the build tree's own Wine prefix.
# Usage: wine-run.sh program.exe [arguments...]
# The prefix is made once per build tree (under a lock, so parallel tests
# can all start it); the program's output goes to a file first because
# Wine's helper processes inherit the standard handles and would keep
# CTest waiting.
set -u
exe=$1
shift

build=${VANTREL_BUILD_DIR:-}
if [ -z "$build" ]; then
    d=$(cd "$(dirname "$exe")" && pwd)
    while [ "$d" != "/" ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
    build=$d
fi

# VANTREL_PREFIX names another prefix of the build tree for tests that must
# not share the common one (the web tests' "wine-web").
export WINEPREFIX="$build/${VANTREL_PREFIX:-wine}"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
base_overrides="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDLLOVERRIDES="${base_overrides}${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export HOME="$build/home"
mkdir -p "$HOME"

"$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX" || exit 1

out=$(mktemp "${TMPDIR:-/tmp}/vantrel-run.XXXXXX")
wine "$exe" "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
