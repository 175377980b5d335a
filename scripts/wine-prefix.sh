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
case ${1:-} in
  start|stop|reset) ;;
  -h|--help)
    echo "usage: $0 start|stop|reset BUILD_TREE"
    exit 0
    ;;
esac
action=$1
. "$(dirname "$0")/wine-env.sh"
tavrin_wine_env "$2"

case $action in
  start)
    tavrin_wine_prepare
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
      ! tavrin_in_prefix "$process" || kill -KILL "$process" 2>/dev/null || true
    done
    rm -rf "$WINEPREFIX"
    ;;
esac
