#!/usr/bin/env bash
# The live viewer in a real X server: tavrin-grab --view on the built-in
# pattern, in a private Xvfb display. Screenshots of its window must show the
# colour bars in the pattern's order along a row, the moving marker must move
# from one screenshot to the next, and the title must give the size, the rate
# and the latency. Resized to another shape, the window must show the whole
# picture scaled, with black bars beside it. Closing the window (Alt+F4) and
# Ctrl+C (SIGINT) must each end the run with status 0 and leave no working
# folder behind. A source that stalls for longer than --timeout leaves the
# window open, saying that it waits, and its next frames are shown. On a
# display scaled to 200 % the window shows the picture at twice its size,
# whole. The letterboxed screenshot is kept as SCREENSHOT.
# Usage: viewer_test.sh SOURCE_DIR BUILD_TREE PROGRAM MODULE SCREENSHOT
set -euo pipefail

source_dir=$1 build=$2 program=$3 module=$4 screenshot=$5
limit=${TAVRIN_VIEW_TEST_SECONDS:-210}
# The pattern's picture: 320x240, shown at first at its own size. Bars span
# the rows above 150 in eight columns of 40 pixels; the marker band's middle
# row is 187 (testpattern.cpp).
width=320 height=240 bars_row=100 marker_row=187
bar_names=(white yellow cyan green magenta red blue black)

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-view.XXXXXX")
xvfb_pid='' viewer_pid=''
. "$source_dir/tests/support/scripttest.sh"

fail() {
  echo "viewer test: $*" >&2
  exit 1
}
tavrin_report_errors
tavrin_require Xvfb xwd convert xdotool ffmpeg

# The viewer's own process. Nothing else runs in the test's own prefix, so
# the program's name finds it.
viewer_process() {
  local processes
  processes=$(tavrin_grab_processes --view)
  [ -n "$processes" ] && echo "${processes%%$'\n'*}"
}

# Ctrl+C for the viewer, as the console sends it: SIGINT, which Wine turns into CTRL_C_EVENT.
interrupt_viewer() {
  local process
  process=$(viewer_process) || return 0
  kill -INT "$process" 2>/dev/null || true
}

stop_viewer() {
  [ -n "$viewer_pid" ] || return 0
  if kill -0 "$viewer_pid" 2>/dev/null; then
    local process
    process=$(viewer_process) || process=''
    interrupt_viewer
    for _ in $(seq 50); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$viewer_pid" $process 2>/dev/null || true
  fi
  wait "$viewer_pid" 2>/dev/null || true
  viewer_pid=''
}

cleanup() {
  stop_viewer
  tavrin_stop_own_prefix
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  tavrin_stop_watchdog
  rm -rf "$work"
}
trap cleanup EXIT
tavrin_start_watchdog "$limit"

# A display of our own: Xvfb picks a free number and writes it once it listens.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
tavrin_wait_for 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"

# A prefix of the test's own, of the tree's architecture, kept from run to
# run: Wine's desktop process (explorer.exe /desktop) takes the display of the
# process that starts it, so no process without this display may start it
# first, and the temp folder holds only this test's channels.
view_tree=$build/tests/view/wine
tavrin_start_own_prefix "$source_dir" "$build" "$view_tree"
channels_before=$(tavrin_channels)

# set_display_scale DPI: the display's scale from the next program on (96 is
# 100 %), which a run cut short may have left at another.
set_display_scale() {
  "$source_dir/scripts/wine-run.sh" "$view_tree" reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
    /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || fail "cannot set the display's scale to $1 dpi"
}
set_display_scale 96

window=''
find_window() {
  kill -0 "$viewer_pid" 2>/dev/null || fail "the viewer ended early: $(cat "$work/viewer.out")"
  window=$(xdotool search --name "^tavrin-grab: ${width}x${height}" 2>/dev/null) || true
  window=${window%%$'\n'*}
  [ -n "$window" ]
}

# The window's picture area at first: the picture's size at the display's scale.
shown=${width}x${height}
# start_viewer [OPTIONS]: the pattern at 30 fps, or as OPTIONS say
start_viewer() {
  "$source_dir/scripts/wine-run.sh" "$view_tree" "$program" --module "$module" --view \
    --size "${width}x${height}" --fps 30 "$@" >"$work/viewer.out" 2>&1 &
  viewer_pid=$!
  tavrin_wait_for 60 find_window || fail "no viewer window within 60 s: $(cat "$work/viewer.out")"
  local size
  size=$(xdotool getwindowgeometry "$window" | awk '/Geometry:/ { print $2 }')
  [ "$size" = "$shown" ] || fail "the window's picture area is $size, not $shown"
}

# shot NAME: a screenshot of the viewer window as $work/NAME.png
shot() {
  timeout 10 xwd -id "$window" -silent >"$work/$1.xwd" || fail "xwd failed"
  timeout 10 convert "xwd:$work/$1.xwd" "$work/$1.png" || fail "convert failed"
}

# row NAME Y: "r g b" per pixel of row Y of screenshot NAME
row() {
  convert "$work/$1.png" -depth 8 -crop "100000x1+0+$2" +repage txt:- |
    sed -n 's/^[0-9]*,[0-9]*: (\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p'
}

# Where the picture lies in the window: left top width height.
picture=(0 0 "$width" "$height")

# bars NAME: the colour names at the middles of the eight bars of the
# picture, and of the letterbox bars left and right of it when there are
# any, on one line
bars() {
  local left=${picture[0]} top=${picture[1]} shown_width=${picture[2]} shown_height=${picture[3]}
  row "$1" $((top + bars_row * shown_height / height)) |
    awk -v left="$left" -v w="$shown_width" -v names="${bar_names[*]}" '
    BEGIN {
      # The 75% bars after BT.601 conversion, in bar_names order.
      split(names, name, " ")
      split("191 191 0 0 191 191 0 0", rr, " "); split("191 191 191 191 0 0 0 0", gg, " ")
      split("191 0 191 0 191 0 191 0", bb, " ")
      for (i = 0; i < 8; i++) at[int(left + (2 * i + 1) * w / 16)] = i + 2
      if (left > 0) { at[int(left / 2)] = 1; at[int(left + w + left / 2)] = 10 }
    }
    (NR - 1) in at {
      found = "other"
      for (i = 1; i <= 8; i++) {
        if ((($1 - rr[i]) ^ 2 <= 1600) && (($2 - gg[i]) ^ 2 <= 1600) && (($3 - bb[i]) ^ 2 <= 1600)) found = name[i]
      }
      seen[at[NR - 1]] = found
    }
    END {
      for (i = 1; i <= 10; i++) if (i in seen) line = line (line == "" ? "" : " ") seen[i]
      print line
    }'
}

# The names bars should give.
expected_bars() {
  if [ "${picture[0]}" -gt 0 ]; then echo "black ${bar_names[*]} black"; else echo "${bar_names[*]}"; fi
}

# marker NAME: the first column of the white marker in its band, from the
# picture's left edge, or -1
marker() {
  row "$1" $((picture[1] + marker_row * picture[3] / height)) |
    awk -v left="${picture[0]}" -v w="${picture[2]}" '
      NR > left && NR <= left + w && $1 > 200 && $2 > 200 && $3 > 200 { print NR - 1 - left; found = 1; exit }
      END { if (!found) print -1 }'
}

check_bars() {
  local seen
  seen=$(bars "$1")
  [ "$seen" = "$(expected_bars)" ] || fail "bars across the picture at ${picture[*]} in $1: '$seen', expected '$(expected_bars)'"
}

painted() {
  shot first
  [ "$(bars first)" = "$(expected_bars)" ]
}

# Ends the viewer the way $1 says and checks how it ended.
expect_clean_end() {
  local how=$1 status=0
  tavrin_wait_for 30 bash -c "! kill -0 $viewer_pid 2>/dev/null" || fail "the viewer did not end within 30 s of $how"
  wait "$viewer_pid" || status=$?
  viewer_pid=''
  [ "$status" = 0 ] || fail "after $how the viewer ended with status $status: $(cat "$work/viewer.out")"
  grep -q '^showed [0-9]* frames from \(built-in pattern\|file \)' "$work/viewer.out" ||
    fail "after $how no closing line: $(cat "$work/viewer.out")"
  [ "$(tavrin_channels)" = "$channels_before" ] || fail "after $how a channel folder is left: $(tavrin_channels)"
}

# First run: the picture, the marker's motion, the picture scaled into a
# window of another shape, and the window closed.
start_viewer
tavrin_wait_for 30 painted || fail "the window never showed the bars in order: '$(bars first)'"
first_marker=$(marker first)
[ "$first_marker" -ge 0 ] || fail "no marker in the band of the first screenshot"
moved=''
for attempt in $(seq 20); do
  sleep 0.15
  shot next
  check_bars next
  next_marker=$(marker next)
  [ "$next_marker" -ge 0 ] || fail "no marker in the band of screenshot $attempt"
  if [ "$next_marker" != "$first_marker" ]; then moved=1; break; fi
done
[ -n "$moved" ] || fail "the marker stayed at x=$first_marker in 20 screenshots"
echo "viewer test: bars in order; marker from x=$first_marker to x=$next_marker"
title=''
titled() {
  title=$(xdotool getwindowname "$window")
  [[ $title =~ ^tavrin-grab:\ ${width}x${height},\ [0-9]+\.[0-9]\ fps,\ latency\ [0-9]+\.[0-9]\ ms$ ]]
}
tavrin_wait_for 10 titled || fail "the title gives no size, rate and latency: '$title'"
echo "viewer test: title '$title'"

# 640x360 holds the 4:3 picture at 480x360, with black bars 80 wide on each side.
xdotool windowsize "$window" 640 360
picture=(80 0 480 360)
tavrin_wait_for 30 painted || fail "after the resize to 640x360 the window shows '$(bars first)'"
echo "viewer test: at 640x360 the picture is letterboxed: $(bars first)"
mkdir -p "$(dirname "$screenshot")"
cp "$work/first.png" "$screenshot"

xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+F4
expect_clean_end "closing the window"

# Second run: Ctrl+C.
picture=(0 0 "$width" "$height")
start_viewer
tavrin_wait_for 30 painted || fail "the second window never showed the bars"
interrupt_viewer
expect_clean_end "Ctrl+C"
echo "viewer test: closing the window and Ctrl+C both end the run cleanly"

# Third run: a source that stalls for longer than --timeout between frames
# (one frame every 4 s, a time-out of 0.5 s). The window stays, its title says
# that it waits and for how long, and each frame is shown when it comes.
start_viewer --fps 0.25 --timeout 500
waited=0
waiting() {
  kill -0 "$viewer_pid" 2>/dev/null || fail "the viewer ended on a stall: $(cat "$work/viewer.out")"
  title=$(xdotool getwindowname "$window")
  # The ellipsis after "frames" may reach X in another encoding.
  [[ $title =~ ^tavrin-grab:\ ${width}x${height},\ waiting\ for\ frames[^0-9]*\ ([0-9]+)\ s$ ]] || return 1
  waited=${BASH_REMATCH[1]}
}
# waited_at_least N: the title says it has waited N seconds or more
waited_at_least() { waiting && [ "$waited" -ge "$1" ]; }
showing() { ! waiting && painted; }
tavrin_wait_for 30 waited_at_least 2 || fail "no title that counts the wait up to 2 s: '$title'"
echo "viewer test: stalled: '$title'"
tavrin_wait_for 30 showing || fail "no frame after the stall: title '$title', bars '$(bars first)'"
stalled_marker=$(marker first)
tavrin_wait_for 30 waiting || fail "no waiting title at the second stall: '$title'"
tavrin_wait_for 30 showing || fail "no frame after the second stall: title '$title', bars '$(bars first)'"
resumed_marker=$(marker first)
[ "$resumed_marker" != "$stalled_marker" ] ||
  fail "the marker stayed at x=$stalled_marker: the frame after the second stall is not new"
echo "viewer test: frames come back after each stall; marker from x=$stalled_marker to x=$resumed_marker"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+F4
expect_clean_end "closing the window after stalls"

# A file's view holds its last frame once the file has ended, and its title
# says so instead of the last rate.
timeout -k 5 60 ffmpeg -nostdin -v error -f lavfi -i "testsrc=size=${width}x${height}:rate=25:duration=1" \
  -c:v rawvideo -pix_fmt yuyv422 "$work/clip.avi"
"$source_dir/scripts/wine-run.sh" "$view_tree" "$program" --module "$module" --view \
  --file "Z:${work//\//\\}\\clip.avi" >"$work/viewer.out" 2>&1 &
viewer_pid=$!
tavrin_wait_for 60 find_window || fail "no window for the file within 60 s: $(cat "$work/viewer.out")"
ended() {
  title=$(xdotool getwindowname "$window")
  [[ $title =~ ^tavrin-grab:\ ${width}x${height},\ the\ file\ ended\ after\ 25\ frames$ ]]
}
tavrin_wait_for 30 ended || fail "the title after the file's end is '$title'"
echo "viewer test: after the file's end: '$title'"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+F4
expect_clean_end "closing the window of a file"

# Fourth run: the display scaled to 200 %. The program is aware of the
# scale, so the system leaves the window's pixels to it: it takes twice the
# picture's size, and the picture fills it.
set_display_scale 192
shown=$((2 * width))x$((2 * height))
picture=(0 0 $((2 * width)) $((2 * height)))
start_viewer
tavrin_wait_for 30 painted || fail "at 200 % the window never showed the bars across $shown: '$(bars first)'"
echo "viewer test: at 200 % the picture area is $shown, the picture whole in it"
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+F4
expect_clean_end "closing the window at 200 %"
set_display_scale 96
