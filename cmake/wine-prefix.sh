#!/bin/sh
# Makes a quiet 32-bit Wine prefix for tests, once: no Mono or Gecko
# prompts, no window-manager waits on close, no crash dialog.
set -u
prefix=$1
[ -f "$prefix/.vantrel-ready" ] && exit 0
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    [ -f "$prefix/.vantrel-ready" ] && exit 0
    export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    wineboot -i >/dev/null 2>&1 </dev/null || { echo "wineboot failed" >&2; exit 1; }
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
    for f in /usr/share/wine/fonts/marlett.ttf; do
        [ -f "$f" ] && ln -sf "$f" "$prefix/drive_c/windows/Fonts/"
    done
    wineserver -w
    touch "$prefix/.vantrel-ready"
) 9>"$prefix.lock"
