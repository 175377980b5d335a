#!/usr/bin/env bash
# Builds tavrin-native-bench with the host compiler in BUILD_FOLDER (default
# build/native, or $TAVRIN_BUILD/native), runs it, and writes its CSV to
# BUILD_FOLDER/tavrin-native-bench.csv.
# Usage: bench/native/run.sh [BUILD_FOLDER] [--quick] [--case TEXT] [--path SSE2|SSSE3]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${TAVRIN_BUILD:-$here/build}/native
options=()
while (($#)); do
  arg=$1
  shift
  case $arg in
    --quick) options+=("$arg") ;;
    --case|--path)
      (($#)) || { echo "usage: $0 [BUILD_FOLDER] [--quick] [--case TEXT] [--path SSE2|SSSE3]" >&2; exit 2; }
      options+=("$arg" "$1")
      shift
      ;;
    -h|--help)
      echo "usage: $0 [BUILD_FOLDER] [--quick] [--case TEXT] [--path SSE2|SSSE3]"
      echo "Times the conversions, built with the host compiler, against libyuv's; the CSV goes to BUILD_FOLDER/tavrin-native-bench.csv."
      echo "--case TEXT times only the conversions whose name holds TEXT, such as \"to NV12\"."
      echo "--path SSE2|SSSE3 caps both sides at that vector path, as on a processor without wider ones."
      exit 0
      ;;
    -*) echo "usage: $0 [BUILD_FOLDER] [--quick] [--case TEXT] [--path SSE2|SSSE3]" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done

if ! log=$( (cmake -S "$here/bench/native" -B "$build" && cmake --build "$build" -j "$(nproc)") 2>&1); then
  echo "$log" >&2
  echo "bench: building tavrin-native-bench in $build failed" >&2
  exit 1
fi
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/tavrin-native-bench" --csv "$build/tavrin-native-bench.csv" ${options[@]+"${options[@]}"}
