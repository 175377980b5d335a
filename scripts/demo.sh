#!/usr/bin/env bash
# The main job, end to end: registers the built Tavrin.ax in the build tree's
# private Wine prefix, grabs a few frames of the built-in test pattern through
# the registered sink with tavrin-grab, and names the folder with the PNGs.
# Usage: scripts/demo.sh [BUILD_DIR]   (default: $TAVRIN_BUILD/x86, else ./build/x86)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
  -h|--help)
    echo "usage: scripts/demo.sh [BUILD_DIR]"
    echo "Registers BUILD_DIR's Tavrin.ax in its Wine prefix and grabs 5 frames through it into BUILD_DIR/demo-frames."
    exit 0
    ;;
  -*) echo "usage: scripts/demo.sh [BUILD_DIR]" >&2; exit 2 ;;
esac
build=$(cd "${1:-${TAVRIN_BUILD:-$here/build}/x86}" 2>/dev/null && pwd) || {
  echo "demo: no build tree at ${1:-${TAVRIN_BUILD:-$here/build}/x86}; build first (./tavrin test)" >&2
  exit 1
}
module=$build/server/Tavrin.ax
grab=$build/tools/grab/tavrin-grab.exe
for file in "$module" "$grab"; do
  [ -f "$file" ] || { echo "demo: $file is missing; build first (./tavrin test)" >&2; exit 1; }
done

"$here/scripts/wine-prefix.sh" start "$build"
trap '"$here/scripts/wine-prefix.sh" stop "$build"' EXIT
. "$here/scripts/wine-env.sh"
tavrin_wine_env "$build"
# Windows programs see the build tree through drive Z:.
windows_path() { winepath -w "$1" 2>/dev/null; }

out=$build/demo-frames
rm -rf "$out"

echo "demo: registering $(windows_path "$module")"
"$here/scripts/wine-run.sh" "$build" regsvr32 /s "$(windows_path "$module")" || {
  echo "demo: regsvr32 could not register Tavrin.ax" >&2
  exit 1
}

echo "demo: grabbing 5 frames of the built-in test pattern through the registered sink"
"$here/scripts/wine-run.sh" "$build" "$grab" --frames 5 --every 100 --out "$(windows_path "$out")"

echo "demo: the frames are in $out"
ls "$out"
