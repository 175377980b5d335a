#!/usr/bin/env bash
# Runs tavrin-bench under Wine in each build tree's private prefix, one tree
# after the other: builds the program if needed, keeps one wineserver up for
# each tree's run, writes the CSV to BUILD_TREE/bench/tavrin-bench.csv and
# prints the table, then the file pacing bench (filepacing.sh); given two
# trees (x86 and x64), it prints their verdicts and then both runs side by side.
# Usage: bench/run.sh BUILD_TREE [BUILD_TREE] [--quick]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: $0 BUILD_TREE [BUILD_TREE] [--quick]"
  echo "Runs tavrin-bench in each tree's Wine prefix; the CSV goes to BUILD_TREE/bench/tavrin-bench.csv."
}

trees=()
options=()
for arg in "$@"; do
  case $arg in
    --quick) options+=("$arg") ;;
    -h|--help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *)
      [ -d "$arg" ] || { echo "bench: no build tree $arg" >&2; exit 2; }
      trees+=("$(cd "$arg" && pwd)")
      ;;
  esac
done
[ ${#trees[@]} -ge 1 ] && [ ${#trees[@]} -le 2 ] || { usage >&2; exit 2; }
[ ${#trees[@]} -eq 2 ] && options+=(--no-table)

for build in "${trees[@]}"; do
  if ! log=$(cmake --build "$build" --target tavrin-bench --target tavrin-grab --target Tavrin -j "$(nproc)" 2>&1); then
    echo "$log" >&2
    echo "bench: building tavrin-bench in $build failed" >&2
    exit 1
  fi
done

# Wine sees the Unix root as drive Z:.
winepath() { echo "Z:${1//\//\\}"; }
csv() { echo "$1/bench/tavrin-bench.csv"; }
# A tree inside the checkout by its relative path.
label() { echo "${1#"$here"/}"; }

model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo "machine: ${model:-unknown CPU}, $(nproc) logical processors, $(wine --version 2>/dev/null || echo wine)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

running=
trap '[ -z "$running" ] || "$here/scripts/wine-prefix.sh" stop "$running"' EXIT
for build in "${trees[@]}"; do
  [ -z "$running" ] || "$here/scripts/wine-prefix.sh" stop "$running"
  running=
  echo
  echo "== $(label "$build")"
  "$here/scripts/wine-prefix.sh" start "$build"
  running=$build
  "$here/scripts/wine-run.sh" "$build" "$build/bench/tavrin-bench.exe" \
    --csv "$(winepath "$(csv "$build")")" ${options[@]+"${options[@]}"}
  "$here/bench/filepacing.sh" "$build"
done

if [ ${#trees[@]} -eq 2 ]; then
  echo
  "$here/scripts/wine-run.sh" "$running" "$running/bench/tavrin-bench.exe" --compare \
    "$(winepath "$(csv "${trees[0]}")")" "$(winepath "$(csv "${trees[1]}")")"
fi
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "run time: ${SECONDS} s"
for build in "${trees[@]}"; do echo "CSV: $(label "$(csv "$build")")"; done
