#!/usr/bin/env bash
# Creates a private 32-bit Wine prefix and keeps a wineserver running for it,
# so that each Windows process starts in tens of milliseconds instead of
# seconds. Only the wineserver of this prefix is ever stopped.
# Usage: wine-prefix.sh start|stop PREFIX
set -euo pipefail
action=$1
export WINEPREFIX=$2 WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

case $action in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$WINEPREFIX"
      wineboot -i >/dev/null 2>&1
    fi
    # Detached and silent, so that it does not hold the caller's output open.
    setsid wineserver -p </dev/null >/dev/null 2>&1 &
    # The server socket exists once it is ready; wineserver -k would otherwise
    # race a server that is still starting.
    wine cmd /c exit 0 >/dev/null 2>&1
    ;;
  stop)
    wineserver -k >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
