#!/usr/bin/env bash
# Runs a Windows program under Wine in the private prefix of a build tree,
# with the tree's architecture; makes the prefix first when there is none.
# Usage: wine-run.sh BUILD_TREE PROGRAM [ARGS...]
usage() {
  echo "usage: $0 BUILD_TREE PROGRAM [ARGS...]"
  echo "Runs a Windows program under Wine in the build tree's own prefix, BUILD_TREE/wineprefix."
}
case ${1:-} in
  -h|--help) usage; exit 0 ;;
esac
[ $# -ge 2 ] || { usage >&2; exit 2; }
. "$(dirname "$0")/wine-env.sh"
tavrin_wine_env "$1" || exit 1
shift
tavrin_wine_prepare || exit 1
exec wine "$@"
