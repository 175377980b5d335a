#!/usr/bin/env bash
# The cost of a file's frames against their distance from the key frame:
# tavrin-grab grabs a 300-frame 720p H.264 file with a key frame every 300
# frames and the same with one every 30, and the bench prints the ratio of
# their grab times (from the first request to the last frame, as the tool's
# summary gives them). A file played once through costs the same either way;
# the goal is a ratio of at most 1.2 (medians of three grabs each). Runs in BUILD_TREE's Wine prefix, whose
# wineserver the caller keeps up; the files are made with ffmpeg each run.
# Usage: bench/filepacing.sh BUILD_TREE
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
command -v ffmpeg >/dev/null || { echo "file pacing: ffmpeg is not installed; scripts/setup.sh installs it" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-filepacing.XXXXXX")
trap 'rm -rf "$work"' EXIT
winepath() { echo "Z:${1//\//\\}"; }

# make GOP: the file with a key frame every GOP frames.
make() {
  timeout -k 5 300 ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1280x720:rate=30 -frames:v 300 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g "$1" -keyint_min "$1" -sc_threshold 0 "$work/gop$1.mp4"
}

# grab_seconds GOP: the grab time of that file, and its rate.
grab_seconds() {
  local out
  out=$(timeout -k 5 600 "$here/scripts/wine-run.sh" "$build" "$build/tools/grab/tavrin-grab.exe" \
    --module "$(winepath "$build/server/Tavrin.ax")" --file "$(winepath "$work/gop$1.mp4")" \
    --raw "$(winepath "$work/gop$1.yuv")" 2>&1 | tr -d '\r') || {
    echo "file pacing: the grab of gop$1.mp4 failed: $out" >&2
    return 1
  }
  rm -f "$work/gop$1.yuv"
  [[ $out =~ grabbed\ 300\ frames.*rate:\ ([0-9.]+)\ frames/s,.*over\ ([0-9.]+)\ s ]] || {
    echo "file pacing: no summary of 300 frames from gop$1.mp4: $out" >&2
    return 1
  }
  echo "${BASH_REMATCH[2]} ${BASH_REMATCH[1]}"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

make 300
make 30
# Alternated, after one grab that warms the caches up, and the median of each.
grab_seconds 30 >/dev/null
far_runs='' near_runs=''
for _ in 1 2 3; do
  far_runs+="$(grab_seconds 300)"$'\n'
  near_runs+="$(grab_seconds 30)"$'\n'
done
far=$(awk 'NF { print $1 }' <<<"$far_runs" | median)
near=$(awk 'NF { print $1 }' <<<"$near_runs" | median)
ratio=$(awk -v a="$far" -v b="$near" 'BEGIN { printf "%.2f", a / b }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.2 ? "met" : "MISSED") }')
echo "file pacing: 300 frames of 720p H.264, median of 3 grabs: key frame every 300 frames $far s, every 30 $near s"
echo "file pacing: ratio $ratio, goal at most 1.2: $verdict"
