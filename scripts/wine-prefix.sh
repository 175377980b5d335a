#!/usr/bin/env bash
# Creates the private Wine prefix of a build tree, with the tree's
# architecture, and keeps a wineserver running for it, so that each Windows
# process starts in tens of milliseconds instead of seconds. Only the
# wineserver of this prefix is ever stopped.
# Usage: wine-prefix.sh start|stop|reset BUILD_TREE
#        wine-prefix.sh watch BUILD_TREE PID
#   reset: stops the prefix's wineserver, ends what is left of the prefix's
#   processes (a crashed wineserver leaves them hanging) and deletes the
#   prefix, so that the next start makes it anew.
#   watch: while process PID runs (or until it is stopped), ends the
#   prefix's programs when the persistent wineserver that start made ends
#   under them: a crashed server leaves its programs hanging until their
#   time-outs, and ended they fail now.
set -euo pipefail
usage() { echo "usage: $0 start|stop|reset BUILD_TREE | watch BUILD_TREE PID"; }
case ${1:-} in
  start|stop|reset) [ $# = 2 ] || { usage >&2; exit 2; } ;;
  watch) [ $# = 3 ] || { usage >&2; exit 2; } ;;
  -h|--help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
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
  watch)
    watched=$3 seen=''
    # The persistent server is the one whose command line ends in -p.
    persistent_server() {
      local process
      for process in $(pgrep wineserver || true); do
        tavrin_in_prefix "$process" || continue
        [[ $(tr '\0' ' ' 2>/dev/null <"/proc/$process/cmdline") == *" -p " ]] && return 0
      done
      return 1
    }
    while kill -0 "$watched" 2>/dev/null; do
      if persistent_server; then
        seen=1
      elif [ -n "$seen" ]; then
        seen=''
        # The programs left, less the prefix's own services, which a stop
        # ends too; one that hangs in its exit has no command line left.
        stuck=()
        for process in $(pgrep -f '\.exe' || true) $(ps -eo pid=,stat= | awk '$2 ~ /^Z/ { print $1 }'); do
          tavrin_in_prefix "$process" || continue
          [[ $(tr '\0' ' ' 2>/dev/null <"/proc/$process/cmdline") == 'C:\windows\'* ]] ||
            stuck+=("$process")
        done
        if [ ${#stuck[@]} -gt 0 ]; then
          echo "wine-prefix: the wineserver of $WINEPREFIX ended under ${#stuck[@]} running programs; ending them, so that their tests fail now rather than at their time-outs" >&2
          kill -KILL "${stuck[@]}" 2>/dev/null || true
        fi
      fi
      sleep 1
    done
    ;;
esac
