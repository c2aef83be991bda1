#!/bin/sh
# Makes a sandbox prefix: a copy of a test prefix as wine-prefix.sh made it.
# Usage: wine-sandbox.sh prefix sandbox-prefix
#
# The system folder's big, read-only parts are hard links to the prefix's
# files as Wine made them; what a fixture put there since (a library and its
# files) is copied, so the sandbox has it too; the registry and the users'
# folders come from the snapshot taken when the prefix was made, before any
# test wrote to them. Wine writes registry files anew and renames them, so
# no write in the sandbox reaches the prefix through a link.
set -eu
prefix=$1
sandbox=$2
clean="$prefix/.vantrel-clean"
[ -d "$clean" ] || { echo "wine-sandbox.sh: $prefix has no snapshot" >&2; exit 1; }
mkdir -p "$sandbox/drive_c/windows"
cp -a "$clean/." "$sandbox/"
for entry in "$prefix/drive_c/windows"/*; do
    name=$(basename "$entry")
    case $name in
    system32 | winsxs | globalization | resources | Fonts | inf | help)
        cp -al "$entry" "$sandbox/drive_c/windows/" ;;
    *)
        cp -a "$entry" "$sandbox/drive_c/windows/" ;;
    esac
done
# What was put there after the prefix was made (a fixture's library and the
# files beside it that tests write) is the sandbox's own copy, not a link.
find "$sandbox/drive_c/windows" -type f -newer "$prefix/.vantrel-ready" | while IFS= read -r file; do
    cp -p "$file" "$file.own" && mv -f "$file.own" "$file"
done
