# Sourced by the benchmark scripts: builds what they run and gives them a
# Wine prefix, an Xvfb display and a persistent wineserver of their own under
# <build>/bench, so that a benchmark can run beside the tests. Everything
# started here is stopped when the script exits.
#
#   bench_targets="GameBench"; . "$root/bench/env.sh"   (sets root, build, driver, minimal, run)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VANTREL_BUILD:-$root/build}
export VANTREL_BUILD="$build"

"$root/tools/install-deps"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" >/dev/null
fi
if ! cmake --build "$build" --target Vantrel VantrelDriver MinimalWindow ${bench_targets:-} >"$build/bench-build.log" 2>&1; then
    tail -n 40 "$build/bench-build.log" >&2
    echo "building the benchmark's programs failed (all of it in $build/bench-build.log)" >&2
    exit 1
fi

export WINEPREFIX="$build/bench/wine" WINEARCH=win32 WINEDEBUG=-all HOME="$build/bench/home"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
"$root/cmake/wine-prefix.sh" "$WINEPREFIX"

bench_xvfb_pid=""
bench_cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$bench_xvfb_pid" ]; then
        kill "$bench_xvfb_pid" 2>/dev/null || true
        wait "$bench_xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$build/bench/.xvfb-display"
}
trap bench_cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$build/bench/.xvfb-display" >/dev/null 2>&1 &
bench_xvfb_pid=$!
for _ in $(seq 250); do
    [ -s "$build/bench/.xvfb-display" ] && break
    sleep 0.02
done
[ -s "$build/bench/.xvfb-display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$build/bench/.xvfb-display")"
wineserver -p >/dev/null 2>&1 </dev/null

driver="$build/tests/VantrelDriver.exe"
minimal=$(winepath -w "$build/bench/MinimalWindow.exe")
# One run of the driver: its lines, without carriage returns.
run() { wine "$driver" "$@" 2>/dev/null </dev/null | tr -d '\r'; }
