#!/bin/sh
# Makes a quiet 32-bit Wine prefix for tests, once: no Mono or Gecko
# prompts, no window-manager waits on close, no crash dialog, and no start of
# the program that checks for updates or fetches the daily hint.
set -u
prefix=$1
[ -f "$prefix/.vantrel-ready" ] && [ -f "$prefix/.vantrel-offline" ] && exit 0
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    if [ ! -f "$prefix/.vantrel-ready" ]; then
        wineboot -i >/dev/null 2>&1 </dev/null || { echo "wineboot failed" >&2; exit 1; }
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
        for f in /usr/share/wine/fonts/marlett.ttf; do
            [ -f "$f" ] && ln -sf "$f" "$prefix/drive_c/windows/Fonts/"
        done
        wineserver -w
        touch "$prefix/.vantrel-ready"
    fi
    if [ ! -f "$prefix/.vantrel-offline" ]; then
        # The program's web addresses are placeholders: its automatic update
        # check is never due ("Never", 1 January 9999) and the hint is off.
        # The web tests set values of their own in their prefix.
        key='HKCU\Software\Brindlemoor\Vantrel'
        for value in AutoUpdate_Freq=20710 AutoUpdate_Date=16852751 HintShow=0; do
            wine reg add "$key" /v "${value%%=*}" /t REG_SZ /d "${value#*=}" /f >/dev/null 2>&1 </dev/null
        done
        wineserver -w
        touch "$prefix/.vantrel-offline"
    fi
) 9>"$prefix.lock"
