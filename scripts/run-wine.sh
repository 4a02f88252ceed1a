#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix of its own inside the given build folder, so
# that nothing outside it is touched. Console programs need no display: the X display is left
# out on purpose, which also keeps Wine from opening windows under a desktop session. Works as
# root, as CI runs it.
# Usage: run-wine.sh <build folder> <program.exe> [arguments...]
set -euo pipefail

build=$(cd "$1" && pwd)
shift

wine=$(command -v wine || true)
if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
fi
if [ -z "$wine" ]; then
    echo "run-wine.sh: Wine is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

export WINEPREFIX="$build/wine"
export WINEDEBUG=-all
# No Mono or Gecko: the prefix would otherwise offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine names Unix files in the locale's character set: under a bare "C" locale, as a clean CI
# shell may have, no Chinese file name can be made at all.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || true
    # Windows 10, the oldest system still in common use; the version tests read it back.
    "$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
    wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    "$wineserver" -w || true
fi

"$wine" "$@"
