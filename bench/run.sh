#!/usr/bin/env bash
# Runs tavrin-bench under Wine in the build tree's private prefix: builds the
# program if needed, keeps one wineserver up for the run, writes the CSV to
# BUILD_TREE/bench/tavrin-bench.csv and prints the table.
# Usage: bench/run.sh BUILD_TREE [--quick]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_TREE [--quick]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
shift

if ! log=$(cmake --build "$build" --target tavrin-bench -j "$(nproc)" 2>&1); then
  echo "$log" >&2
  echo "bench: building tavrin-bench failed" >&2
  exit 1
fi
exe=$build/bench/tavrin-bench.exe
csv=$build/bench/tavrin-bench.csv

model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo "machine: ${model:-unknown CPU}, $(nproc) logical processors, $(wine --version 2>/dev/null || echo wine)"

"$here/scripts/wine-prefix.sh" start "$build"
trap '"$here/scripts/wine-prefix.sh" stop "$build"' EXIT

# Wine sees the Unix root as drive Z:.
"$here/scripts/wine-run.sh" "$build" "$exe" --csv "Z:${csv//\//\\}" "$@"
echo "CSV: $csv"
