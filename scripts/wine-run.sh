#!/usr/bin/env bash
# Runs a Windows program under Wine in the private prefix of a build tree,
# with the tree's architecture. Usage: wine-run.sh BUILD_TREE PROGRAM [ARGS...]
. "$(dirname "$0")/wine-env.sh"
tavrin_wine_env "$1" || exit 1
shift
exec wine "$@"
