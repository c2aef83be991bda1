#!/bin/sh
# Makes a quiet 32-bit Wine prefix for tests, once: no Mono or Gecko
# prompts, no window-manager waits on close, no crash dialog, and no start of
# the program that checks for updates or fetches the daily hint. It also keeps
# a snapshot of the registry and the users' folders as they are before any
# test ran (.vantrel-clean), from which wine-sandbox.sh makes sandboxes.
set -u
prefix=$1
ready="$prefix/.vantrel-ready"
made() { [ -f "$ready" ] && [ -f "$prefix/.vantrel-offline" ] && [ -f "$prefix/.vantrel-ports" ] && [ -d "$prefix/.vantrel-clean" ]; }
made && exit 0
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    made && exit 0
    export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    # A prefix made before the snapshot existed holds what tests wrote: anew.
    if [ -e "$prefix" ]; then
        wineserver -k >/dev/null 2>&1 </dev/null
        wineserver -w >/dev/null 2>&1 </dev/null
        rm -rf "$prefix"
    fi
    wineboot -i >/dev/null 2>&1 </dev/null || { echo "wineboot failed" >&2; exit 1; }
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
    for f in /usr/share/wine/fonts/marlett.ttf; do
        [ -f "$f" ] && ln -sf "$f" "$prefix/drive_c/windows/Fonts/"
    done
    # The program's web addresses are placeholders: its automatic update
    # check is never due ("Never", 1 January 9999) and the hint is off.
    # The web tests set values of their own in their prefix.
    key='HKCU\Software\Brindlemoor\Vantrel'
    for value in AutoUpdate_Freq=20710 AutoUpdate_Date=16852751 HintShow=0; do
        wine reg add "$key" /v "${value%%=*}" /t REG_SZ /d "${value#*=}" /f >/dev/null 2>&1 </dev/null
    done
    # COM1: to COM4: are links in the build tree, which the reader
    # simulator points at its pty (a link made in dosdevices is rewritten by
    # Wine; the registry's mapping is followed). No test meets a real port.
    links="$(dirname "$prefix")/serial"
    mkdir -p "$links"
    for n in 1 2 3 4; do
        wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$links/com$n" /f >/dev/null 2>&1 </dev/null
    done
    wineserver -w
    touch "$prefix/.vantrel-offline" "$prefix/.vantrel-ports"
    clean="$prefix/.vantrel-clean"
    mkdir -p "$clean/drive_c"
    for entry in "$prefix"/*.reg "$prefix/.update-timestamp" "$prefix/dosdevices"; do
        [ -e "$entry" ] && cp -a "$entry" "$clean/"
    done
    for entry in "$prefix/drive_c"/*; do
        [ "$(basename "$entry")" = windows ] || cp -a "$entry" "$clean/drive_c/"
    done
    touch "$ready"
) 9>"$prefix.lock"
