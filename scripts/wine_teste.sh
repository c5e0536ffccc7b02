#!/usr/bin/env bash
# Runs one Windows program under Wine and passes on its output and exit
# status: CTest's emulator for the Windows build. The output goes through a
# file, never a pipe: Wine's service processes, started by the first program
# of a session, keep that program's output open long after it ended.
# WINEPREFIX comes from the caller (the test's environment).
set -euo pipefail
source "$(dirname "$0")/windows.sh"

: "${WINEPREFIX:?WINEPREFIX must name the private Wine prefix of the build}"
export WINEPREFIX WINEDEBUG=-all
usar_utf8_no_wine

saida=$(mktemp)
trap 'rm -f "$saida"' EXIT
estado=0
wine "$@" </dev/null >"$saida" 2>&1 || estado=$?
cat "$saida"
exit "$estado"
