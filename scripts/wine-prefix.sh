#!/usr/bin/env bash
# Creates the private Wine prefix of a build tree, with the tree's
# architecture, and keeps a wineserver running for it, so that each Windows
# process starts in tens of milliseconds instead of seconds. Only the
# wineserver of this prefix is ever stopped.
# Usage: wine-prefix.sh start|stop|reset BUILD_TREE
#   reset: stops the prefix's wineserver, ends what is left of the prefix's
#   processes (a crashed wineserver leaves them hanging) and deletes the
#   prefix, so that the next start makes it anew.
set -euo pipefail
action=$1
. "$(dirname "$0")/wine-env.sh"
tavrin_wine_env "$2"

case $action in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$WINEPREFIX"
      wineboot -i >/dev/null 2>&1 || {
        echo "wine-prefix: cannot create the $WINEARCH prefix $WINEPREFIX" >&2
        exit 1
      }
      # The server that wineboot started lingers a few seconds; a persistent
      # one started beside it would give way to it and be gone.
      wineserver -w >/dev/null 2>&1 || true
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
  reset)
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    for process in $(pgrep -f '\.exe' || true); do
      tr '\0' '\n' 2>/dev/null <"/proc/$process/environ" | grep -qx "WINEPREFIX=$WINEPREFIX" &&
        kill -KILL "$process" 2>/dev/null || true
    done
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "usage: $0 start|stop|reset BUILD_TREE" >&2
    exit 2
    ;;
esac
