#!/usr/bin/env bash
# tavrin-grab as a pipeline stage: its stream on standard output, read by
# Debian's own ffmpeg on the host, must give the frames the tool read, byte
# for byte: against the bare YUY2 frames it writes beside it, and for a file
# source against the file's frames as ffmpeg decodes them itself. A reader
# that quits early, and Ctrl+C, end the run cleanly with their status, and no
# run leaves a channel folder or a process behind. A run that fails part-way
# keeps its whole frames in every output, and a Ctrl+C from the first moment
# or while the graph is built leaves nothing. With a reader process, Ctrl+C
# ends with its summary, and the run keeps only what it wrote.
# Usage: pipe_test.sh SOURCE_DIR BUILD_TREE PROGRAM MODULE
set -euo pipefail

source_dir=$1 build=$2 program=$3 module=$4
limit=${TAVRIN_PIPE_TEST_SECONDS:-240}
# The built-in pattern's frames here: 160x120, YUY2.
width=160 height=120
frame_bytes=$((width * height * 2))

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-pipe.XXXXXX")
. "$source_dir/tests/support/scripttest.sh"
. "$source_dir/tests/tools/grabtest.sh"

fail() {
  echo "pipe test: $*" >&2
  exit 1
}
tavrin_report_errors
tavrin_require ffmpeg

# A prefix of the test's own, of the tree's architecture, kept from run to
# run: its temp folder holds only this test's channels, and its processes are
# only this test's.
tavrin_begin_grab_test "$source_dir" "$build" "$build/tests/tools/pipe-wine" "$limit" "$program" "$module" "$work"

# decode ARGS...: ffmpeg's frames of an input as bare YUY2 on its stdout.
decode() { timeout -k 5 60 ffmpeg -nostdin -v error "$@" -f rawvideo -pix_fmt yuyv422 -; }

# Each stream on standard output, with the other one into a file beside it,
# of the on-demand pattern, which gives frames 0 to 4 in every run.
y4m_header="YUV4MPEG2 W$width H$height F30:1 Ip A1:1 C422 XCOLORRANGE=LIMITED"
for route in y4m raw; do
  other=$([ $route = y4m ] && echo raw || echo y4m)
  set +e
  if [ $route = y4m ]; then
    tavrin_grab --fps 0 --size ${width}x$height --frames 5 --y4m - --raw "$(tavrin_windows_path "$work/$route.side")" \
      2>"$work/$route.err" | decode -i - >"$work/$route.decoded"
  else
    tavrin_grab --fps 0 --size ${width}x$height --frames 5 --raw - --y4m "$(tavrin_windows_path "$work/$route.side")" \
      2>"$work/$route.err" | decode -f rawvideo -pix_fmt yuyv422 -s ${width}x$height -i - >"$work/$route.decoded"
  fi
  statuses="${PIPESTATUS[*]}"
  set -e
  [ "$statuses" = "0 0" ] || fail "--$route -: statuses $statuses: $(cat "$work/$route.err")"
  grep -q "^grabbed 5 frames from built-in pattern .* into .*standard output ($([ $route = y4m ] && echo Y4M || echo raw YUY2))" \
    "$work/$route.err" || fail "--$route -: no summary on standard error: $(cat "$work/$route.err")"
  [ -s "$work/$route.decoded" ] || fail "--$route -: ffmpeg decoded nothing"
  if [ $other = raw ]; then
    cp "$work/$route.side" "$work/$route.read"
  else
    [ "$(head -1 "$work/$route.side")" = "$y4m_header" ] ||
      fail "the Y4M header is '$(head -1 "$work/$route.side")', not '$y4m_header'"
    decode -i "$work/$route.side" >"$work/$route.read"
  fi
  [ "$(stat -c %s "$work/$route.decoded")" = $((5 * frame_bytes)) ] ||
    fail "--$route -: ffmpeg decoded $(stat -c %s "$work/$route.decoded") bytes, not 5 frames"
  cmp -s "$work/$route.decoded" "$work/$route.read" ||
    fail "--$route -: the frames ffmpeg read are not those of the --$other file beside them"
  tavrin_expect_clean_end "--$route -" "$work/$route.err"
done
cmp -s "$work/y4m.decoded" "$work/raw.decoded" || fail "the Y4M and the raw stream hold other frames"
echo "pipe test: --y4m - and --raw - through ffmpeg give the frames the tool wrote beside them"

# A file source without --frames runs to the file's end. ffmpeg makes the
# file (a moving picture at the NTSC rate) and decodes it itself, for the
# frames the stream must hold.
ffmpeg -nostdin -v error -f lavfi -i testsrc=size=96x64:rate=30000/1001 -frames:v 8 \
  -c:v rawvideo -pix_fmt yuyv422 "$work/source.avi" || fail "ffmpeg cannot make the AVI"
decode -i "$work/source.avi" >"$work/source.frames"
set +e
tavrin_grab --file "$(tavrin_windows_path "$work/source.avi")" --y4m - 2>"$work/file.err" | tee "$work/file.y4m" |
  decode -i - >"$work/file.decoded"
statuses="${PIPESTATUS[*]}"
set -e
[ "$statuses" = "0 0 0" ] || fail "--file: statuses $statuses: $(cat "$work/file.err")"
header=$(head -1 "$work/file.y4m")
[ "$header" = "YUV4MPEG2 W96 H64 F30000:1001 Ip A1:1 C422 XCOLORRANGE=LIMITED" ] ||
  fail "--file: the Y4M header is '$header'"
cmp -s "$work/file.decoded" "$work/source.frames" ||
  fail "--file: the stream's frames are not the file's ($(stat -c %s "$work/file.decoded") bytes, $(stat -c %s "$work/source.frames") in the file)"
tavrin_expect_clean_end "--file" "$work/file.err"
echo "pipe test: a file's frames come through the stream as ffmpeg decodes the file, at '$header'"

# A reader that quits early: ffmpeg after two frames of a live source without
# end, head after 100000 bytes. The tool ends with status 3 and its one line,
# and the file beside the stream keeps whole frames.
closed_message='^tavrin-grab: the reader of standard output closed it after [0-9]+ frames?; the grab stopped$'
for reader in ffmpeg head; do
  side=$work/$reader.side
  set +e
  if [ $reader = ffmpeg ]; then
    tavrin_grab --size ${width}x$height --y4m - --raw "$(tavrin_windows_path "$side")" 2>"$work/$reader.err" |
      timeout -k 5 60 ffmpeg -nostdin -v error -i - -frames:v 2 -f framemd5 - >"$work/$reader.out"
  else
    tavrin_grab --fps 0 --size ${width}x$height --raw - --y4m "$(tavrin_windows_path "$side")" 2>"$work/$reader.err" |
      head -c 100000 >"$work/$reader.out"
  fi
  statuses="${PIPESTATUS[*]}"
  set -e
  [ "$statuses" = "3 0" ] || fail "$reader quitting: statuses $statuses: $(cat "$work/$reader.err")"
  message=$(tr -d '\r' <"$work/$reader.err" | grep '^tavrin-grab:' || true)
  [[ $message =~ $closed_message ]] ||
    fail "$reader quitting: the tool said '$message'"
  [ -s "$side" ] || fail "$reader quitting: the file beside the stream is gone"
  tavrin_expect_clean_end "$reader quitting" "$work/$reader.err"
done
[ "$(grep -c '^0, ' "$work/ffmpeg.out")" = 2 ] || fail "ffmpeg did not read two frames: $(cat "$work/ffmpeg.out")"
[ $(($(stat -c %s "$work/ffmpeg.side") % frame_bytes)) = 0 ] || fail "the raw file beside the stream holds a part of a frame"
echo "pipe test: a reader that quits ends the run with status 3: '$message'"

# Ctrl+C ends an open-ended run with status 0, every frame written whole.
# SIGINT goes to the program's own process, as the console would send it
# (start.exe, which starts it in a win64 prefix, does not pass it on). It
# comes twice, as from an impatient user: the second one, which reaches the
# tool while it cleans up, must not end it before it has.
side=$work/interrupted.yuv
side_name=$(tavrin_windows_path "$side")
(
  set +e
  tavrin_grab --size ${width}x$height --y4m - --raw "$side_name" 2>"$work/interrupted.err" |
    decode -i - >"$work/interrupted.decoded"
  echo "${PIPESTATUS[*]}" >"$work/interrupted.status"
) &
pipeline=$!
three_frames() { [ -f "$side" ] && [ "$(stat -c %s "$side")" -ge $((3 * frame_bytes)) ]; }
tavrin_wait_for 60 three_frames || fail "Ctrl+C: no three frames within 60 s: $(cat "$work/interrupted.err")"
process=$(tavrin_grab_processes "$side_name")
[ -n "$process" ] || fail "Ctrl+C: the tool's process is not found"
kill -INT $process
sleep 0.05
kill -INT $process 2>/dev/null || true
wait "$pipeline" || true
[ "$(cat "$work/interrupted.status")" = "0 0" ] ||
  fail "Ctrl+C: statuses $(cat "$work/interrupted.status"): $(cat "$work/interrupted.err")"
grep -q '^grabbed [0-9]* frames from built-in pattern' "$work/interrupted.err" ||
  fail "Ctrl+C: no summary: $(cat "$work/interrupted.err")"
cmp -s "$work/interrupted.decoded" "$side" || fail "Ctrl+C: the stream does not hold the frames written beside it"
tavrin_expect_clean_end "Ctrl+C" "$work/interrupted.err"
echo "pipe test: Ctrl+C ends the run with status 0 after $(($(stat -c %s "$side") / frame_bytes)) whole frames"

# A failure says so on standard error only: the stream stays empty.
set +e
tavrin_grab --device "Tavrin Pipe Test Camera" --y4m - 2>"$work/device.err" >"$work/device.out"
status=$?
set -e
[ $status = 1 ] || fail "no device: status $status: $(cat "$work/device.err")"
grep -q '^tavrin-grab: error: .*video capture device' "$work/device.err" ||
  fail "no device: the tool said '$(cat "$work/device.err")'"
[ ! -s "$work/device.out" ] || fail "no device: $(stat -c %s "$work/device.out") bytes on standard output"
tavrin_expect_clean_end "no device" "$work/device.err"
echo "pipe test: a failure leaves standard output empty"

# A file cut short: its frames run out part-way, where its video ends, and
# every output holds the whole frames the file has, which ffmpeg decodes to
# the file's first frames. The PNG files are those a run that stops there writes.
ffmpeg -nostdin -v error -f lavfi -i testsrc=size=320x240:rate=30 -frames:v 45 \
  -c:v rawvideo -pix_fmt yuyv422 "$work/whole.avi" || fail "ffmpeg cannot make the AVI to cut"
head -c 3000000 "$work/whole.avi" >"$work/cut.avi"
set +e
tavrin_grab --file "$(tavrin_windows_path "$work/cut.avi")" --frames 45 --timeout 2000 --y4m "$(tavrin_windows_path "$work/cut.y4m")" \
  --raw "$(tavrin_windows_path "$work/cut.yuv")" --out "$(tavrin_windows_path "$work/cut-pngs")" 2>"$work/cut.err" >"$work/cut.out"
status=$?
set -e
[ $status = 0 ] || fail "cut file: status $status: $(cat "$work/cut.err")"
last=$(tr -d '\r' <"$work/cut.out" | grep '^grabbed ' || true)
kept_message='^grabbed ([0-9]+) frames from file .*, decoded as YUY2 into .*cut-pngs and .*cut\.y4m \(Y4M\) and .*cut\.yuv \(raw YUY2\)$'
[[ $last =~ $kept_message ]] || fail "cut file: the summary is '$last': $(cat "$work/cut.err")"
kept=${BASH_REMATCH[1]}
# 3000000 bytes hold the AVI's headers and 19 whole frames.
[ "$kept" = 19 ] || fail "cut file: $kept frames kept"
grep -Eq "^tavrin-grab: the video ended after 19 of the [0-9]+ frames the file announces" "$work/cut.err" ||
  fail "cut file: no line on the video's end: $(cat "$work/cut.err")"
cut_bytes=$((320 * 240 * 2))
[ "$(stat -c %s "$work/cut.yuv")" = $((kept * cut_bytes)) ] ||
  fail "cut file: the raw file holds $(stat -c %s "$work/cut.yuv") bytes, not $kept frames"
decode -i "$work/whole.avi" -frames:v "$kept" >"$work/cut.source"
cmp -s "$work/cut.yuv" "$work/cut.source" || fail "cut file: the raw file's frames are not the file's"
decode -i "$work/cut.y4m" >"$work/cut.y4m.decoded" || fail "cut file: ffmpeg cannot read the Y4M file"
cmp -s "$work/cut.y4m.decoded" "$work/cut.source" || fail "cut file: the Y4M file's frames are not the file's"
pngs=$(find "$work/cut-pngs" -type f | wc -l)
[ "$pngs" = "$kept" ] && [ -f "$work/cut-pngs/frame-$(printf %04d "$kept").png" ] ||
  fail "cut file: $pngs files in the PNG folder for $kept frames: $(ls "$work/cut-pngs")"
tavrin_grab --file "$(tavrin_windows_path "$work/whole.avi")" --frames "$kept" --out "$(tavrin_windows_path "$work/whole-pngs")" \
  >"$work/whole.out" 2>&1 || fail "cut file: the whole file's first $kept frames: $(cat "$work/whole.out")"
png_frames() { timeout -k 5 60 ffmpeg -nostdin -v error -i "$1/frame-%04d.png" -f rawvideo -pix_fmt rgb24 -; }
png_frames "$work/cut-pngs" >"$work/cut.rgb" || fail "cut file: ffmpeg cannot read the PNG files"
png_frames "$work/whole-pngs" >"$work/whole.rgb"
[ "$(stat -c %s "$work/cut.rgb")" = $((kept * 320 * 240 * 3)) ] ||
  fail "cut file: ffmpeg decoded $(stat -c %s "$work/cut.rgb") bytes of PNG, not $kept frames"
cmp -s "$work/cut.rgb" "$work/whole.rgb" || fail "cut file: the PNG files are not the file's frames"
tavrin_expect_clean_end "cut file" "$work/cut.err"
echo "pipe test: a grab of a file cut short keeps its $kept whole frames in Y4M, raw and PNG: '$last'"

# A disk that fills part-way through a frame, as a file size limit of 100 KiB
# makes it (ignored, SIGXFSZ turns the write into an error): the Y4M file
# takes its header, two frames and a part of the third, which the run cuts
# off; the raw file and the PNG files stop at the same two frames.
full=$work/full
set +e
(
  ulimit -f 100
  trap '' XFSZ
  tavrin_grab --fps 0 --size ${width}x$height --frames 5 --y4m "$(tavrin_windows_path "$full.y4m")" \
    --raw "$(tavrin_windows_path "$full.yuv")" --out "$(tavrin_windows_path "$full-pngs")" 2>"$full.err" >/dev/null
)
status=$?
set -e
[ $status = 1 ] || fail "a full disk: status $status: $(cat "$full.err")"
last=$(tr -d '\r' <"$full.err" | tail -1)
[[ $last =~ ^tavrin-grab:\ error:\ cannot\ write\ to\ .*full\.y4m:\ .*\;\ the\ run\ stopped\ after\ 2\ frames,\ kept\ in\  ]] ||
  fail "a full disk: the last line is '$last'"
[ "$(stat -c %s "$full.y4m")" = $(($(head -1 "$full.y4m" | wc -c) + 2 * (6 + frame_bytes))) ] ||
  fail "a full disk: the Y4M file holds $(stat -c %s "$full.y4m") bytes, not its header and two frames"
[ "$(stat -c %s "$full.yuv")" = $((2 * frame_bytes)) ] || fail "a full disk: the raw file holds $(stat -c %s "$full.yuv") bytes"
decode -i "$full.y4m" | cmp -s - "$full.yuv" || fail "a full disk: the Y4M file's frames are not the raw file's"
[ "$(ls "$full-pngs")" = "$(printf 'frame-0001.png\nframe-0002.png')" ] || fail "a full disk: the PNG folder holds $(ls "$full-pngs")"
tavrin_expect_clean_end "a full disk" "$full.err"
echo "pipe test: a write that fails part-way through frame 3 leaves two whole frames in every output"

# PNG files on that disk say what the streams said: a frame of noise, whose
# PNG file outgrows the limit while the channel's region stays under it.
timeout -k 5 60 ffmpeg -nostdin -v error -f lavfi \
  -i "color=gray:size=240x160:rate=10,noise=alls=100:allf=t+u" -t 0.3 \
  -c:v rawvideo -pix_fmt yuyv422 "$work/noise.avi"
set +e
(
  ulimit -f 100
  trap '' XFSZ
  tavrin_grab --file "$(tavrin_windows_path "$work/noise.avi")" --frames 2 --out "$(tavrin_windows_path "$full-noise")" \
    2>"$full-noise.err" >/dev/null
)
status=$?
set -e
[ $status = 1 ] || fail "PNG files on a full disk: status $status: $(cat "$full-noise.err")"
png_last=$(tr -d '\r' <"$full-noise.err" | tail -1)
[[ $png_last =~ ^tavrin-grab:\ error:\ cannot\ write\ .*frame-0001\.png:\ (error\ [0-9]+\ \([^\)]*\))$ ]] ||
  fail "PNG files on a full disk: the last line is '$png_last'"
png_error=${BASH_REMATCH[1]}
[[ $last =~ :\ (error\ [0-9]+\ \([^\)]*\))\; ]] || fail "a full disk: no error code in '$last'"
[ "$png_error" = "${BASH_REMATCH[1]}" ] ||
  fail "a full disk: PNG files say '$png_error', the streams '${BASH_REMATCH[1]}'"
[ ! -e "$full-noise" ] || fail "PNG files on a full disk: the folder stays with $(ls "$full-noise")"
tavrin_expect_clean_end "PNG files on a full disk" "$full-noise.err"
echo "pipe test: PNG files and streams on a full disk say the same: $png_error"

# Ctrl+C while the graph is built, once the channel's folder is made: the run
# ends with its one line and status 1, and leaves neither the channel's folder
# nor any output. The process is found first, and the folder watched without
# starting a command, so that the press comes as soon as the folder appears;
# should it reach a run that got to its grab, the round goes again. The grab
# itself is paced, so that a file played through at once never ends before
# the test has found its process. Its process is any of the run's, not the
# program alone as for the presses from the start below: in a win64 prefix the
# program shows only once Wine's launcher has started it, too late to meet
# the graph's building.
shopt -s nullglob
channel_folders=("$tavrin_temp"/tavrin-channel-*)
folders_before=${#channel_folders[@]}
early=''
for round in 1 2 3 4 5 6; do
  out=$work/early-$round
  out_name=$(tavrin_windows_path "$out")
  (
    set +e
    tavrin_grab --file "$(tavrin_windows_path "$work/whole.avi")" --every 100 --y4m "$out_name.y4m" --out "$out_name" \
      >"$out.err" 2>&1
    echo $? >"$out.status"
  ) &
  run=$!
  process=''
  found() { process=$(tavrin_grab_processes "$out_name"); [ -n "$process" ]; }
  tavrin_wait_for 30 found || fail "Ctrl+C while building: the tool's process is not found: $(cat "$out.err")"
  while channel_folders=("$tavrin_temp"/tavrin-channel-*); [ ${#channel_folders[@]} = "$folders_before" ]; do
    kill -0 $run 2>/dev/null || fail "Ctrl+C while building: the run ended before it made its channel: $(cat "$out.err")"
  done
  kill -INT $process
  wait $run || true
  tavrin_expect_clean_end "Ctrl+C while building" "$out.err"
  grep -q '^tavrin-grab: error: interrupted by Ctrl+C before the grab began' "$out.err" || continue
  [ ! -e "$out.y4m" ] && [ ! -e "$out" ] || fail "Ctrl+C while building: the run left $(ls -d "$out"*)"
  [ "$(cat "$out.status")" = 1 ] || fail "Ctrl+C while building: status $(cat "$out.status"): $(cat "$out.err")"
  [ "$(grep -c 'tavrin-grab: error:' "$out.err")" = 1 ] || fail "Ctrl+C while building: $(cat "$out.err")"
  early=$round
  break
done
shopt -u nullglob
[ -n "$early" ] || fail "Ctrl+C while building: no press came before the grab in 6 rounds: $(cat "$work/early-6.err")"
echo "pipe test: Ctrl+C while the graph is built leaves no folder (round $early)"

# program_in_wine PART: of the tavrin-grab processes whose command line holds
# PART, the program itself, which runs in the loader of the prefix's
# architecture: not the shell or the timeout that start it, nor the launcher
# that becomes start.exe in a win64 prefix. A press sent to timeout as well
# reaches the program a second time, which at its first moments can crash
# Wine's own start.
program_in_wine() {
  local pid loader=wine
  [ "$(cat "$tavrin_own_tree/winearch")" = win32 ] || loader=wine64
  for pid in $(tavrin_grab_processes "$1"); do
    [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == */wine/$loader ]] && echo "$pid"
  done
}

# start_interruptible_grab OUT STEP: a grab of the AVI above into OUT.y4m and
# the folder OUT in the background ($run), its status into OUT.status, and its
# process found ($process) as soon as it runs in Wine, without a pause between
# looks, for a Ctrl+C at a moment of the test's choosing.
start_interruptible_grab() {
  local out_name deadline=$((SECONDS + 30))
  out_name=$(tavrin_windows_path "$1")
  (
    set +e
    tavrin_grab --file "$(tavrin_windows_path "$work/whole.avi")" --every 10 --y4m "$out_name.y4m" --out "$out_name" \
      >"$1.err" 2>&1
    echo $? >"$1.status"
  ) &
  run=$!
  process=''
  until process=$(program_in_wine "$out_name"); [ -n "$process" ]; do
    kill -0 $run 2>/dev/null && [ $SECONDS -lt $deadline ] ||
      fail "$2: the tool's process is not found: $(cat "$1.err")"
  done
}

# Ctrl+C from the first moment the program is seen running in Wine, at
# moments 2 ms apart and then further, into a grab of the AVI above: each press ends the run with the
# tool's line and status 1 and leaves nothing, or, once a frame is written,
# with its summary and status 0. A press that comes while the system still
# loads the program, before any of its code runs, meets the runtime's default
# handler, which Wine ends with status 0 and no line: it too leaves nothing.
# In a win32 prefix the program shows from its first moment, and at least one
# press must be the tool's; in a win64 prefix it shows only once Wine has
# started it, often with its grab begun, under load always.
interrupted_message='^tavrin-grab: error: interrupted by Ctrl\+C before (the grab began|the first frame)$'
answered=0 loader=0 presses=0
for delay in 0 0 0.002 0.004 0.006 0.008 0.01 0.015 0.02 0.03 0.05 0.1; do
  presses=$((presses + 1))
  out=$work/start-$presses
  start_interruptible_grab "$out" "Ctrl+C at $delay s"
  sleep "$delay"
  kill -INT $process 2>/dev/null || true
  wait $run || true
  tavrin_expect_clean_end "Ctrl+C at $delay s (status $(cat "$out.status"))" "$out.err"
  said=$(tr -d '\r' <"$out.err" | grep -v '^grabbing:' || true)
  status=$(cat "$out.status")
  if [[ $said =~ $interrupted_message ]]; then
    [ "$status" = 1 ] || fail "Ctrl+C at $delay s: status $status: $said"
    [ ! -e "$out.y4m" ] && [ ! -e "$out" ] || fail "Ctrl+C at $delay s: the run left $(ls -d "$out"*)"
    answered=$((answered + 1))
  elif [[ $said =~ ^grabbed\ ([0-9]+)\ frames?\ from ]]; then
    [ "$status" = 0 ] && [ "${BASH_REMATCH[1]}" -ge 1 ] || fail "Ctrl+C at $delay s: status $status: $said"
  elif [ -z "$said" ] && [ "$status" = 0 ]; then
    [ ! -e "$out.y4m" ] && [ ! -e "$out" ] || fail "Ctrl+C at $delay s: a run ended with nothing said left $(ls -d "$out"*)"
    loader=$((loader + 1))
  else
    fail "Ctrl+C at $delay s: status $status: $said"
  fi
done
[ $answered -ge 1 ] || [ "$(cat "$tavrin_own_tree/winearch")" = win64 ] ||
  fail "Ctrl+C from the start: no press got the tool's line ($loader met the runtime's default handler)"
echo "pipe test: Ctrl+C from the start: the tool's line for $answered of $presses presses, $loader before the program ran"

# --reader-process with --overwrite into a folder that holds an earlier run's
# frames: Ctrl+C ends the run with the reader's summary and status 0; the
# earlier frames are gone, and the run counts and keeps only what it wrote.
shared=$work/shared-pngs
shared_name=$(tavrin_windows_path "$shared")
tavrin_grab --fps 0 --size 160x120 --frames 30 --out "$shared_name" >"$work/earlier.out" 2>&1 ||
  fail "the earlier run: $(cat "$work/earlier.out")"
(
  set +e
  tavrin_grab --fps 0 --size 96x64 --frames 25 --every 100 --reader-process --out "$shared_name" --overwrite >"$work/reader.err" 2>&1
  echo $? >"$work/reader.status"
) &
run=$!
sixth() { grep -q '^grabbing: frame 6 of 25' "$work/reader.err"; }
tavrin_wait_for 60 sixth || fail "Ctrl+C with a reader process: no six frames within 60 s: $(cat "$work/reader.err")"
process=''
for candidate in $(tavrin_grab_processes "$shared_name"); do
  [[ $(tr '\0' ' ' <"/proc/$candidate/cmdline") == *--reader-child* ]] || process=$candidate
done
[ -n "$process" ] || fail "Ctrl+C with a reader process: the grabbing process is not found"
kill -INT $process
wait $run || true
said=$(tr -d '\r' <"$work/reader.err" | grep -v '^grabbing:' || true)
[ "$(cat "$work/reader.status")" = 0 ] || fail "Ctrl+C with a reader process: status $(cat "$work/reader.status"): $said"
[[ $said =~ grabbed\ ([0-9]+)\ frames\ from\ reader\ process ]] || fail "Ctrl+C with a reader process: no summary: $said"
grabbed=${BASH_REMATCH[1]}
[ "$grabbed" -ge 6 ] && [ "$grabbed" -lt 25 ] || fail "Ctrl+C with a reader process: $grabbed frames: $said"
png_width() { od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
for ((n = 1; n <= grabbed; ++n)); do
  frame=$shared/frame-$(printf %04d $n).png
  [ -f "$frame" ] && [ "$(png_width "$frame")" = 96 ] ||
    fail "Ctrl+C with a reader process: frame $n is not 96 pixels wide after $grabbed frames: $said"
done
[ "$(find "$shared" -type f | wc -l)" = "$grabbed" ] || fail "Ctrl+C with a reader process: the folder holds $(ls "$shared")"
tavrin_expect_clean_end "Ctrl+C with a reader process" "$work/reader.err"
echo "pipe test: Ctrl+C with a reader process ends with its summary after $grabbed frames, the only frames in the folder"

# A reader that stops reading: the tool blocks in its write, so the first
# Ctrl+C cannot end the run; a second one more than 3 s later ends the
# process at once. The folder of its channel is left, and the next start of a
# consumer removes it. The test's shell holds the pipe's reading end and
# never reads; the header and frame 0 fit the pipe, frame 1 does not.
mkfifo "$work/stall.fifo"
exec 7<>"$work/stall.fifo"
tavrin_grab_until_frame_one "a stalled reader" "$work/stall.err" --size ${width}x$height --y4m - >"$work/stall.fifo"
stalled=$grab_job process=$grab_process
sleep 0.5
kill -INT $process
sleep 1
kill -0 $stalled 2>/dev/null || fail "a stalled reader: the run ended on the first Ctrl+C: $(cat "$work/stall.err")"
sleep 2.5
kill -INT $process
stall_ended() { ! kill -0 $stalled 2>/dev/null; }
tavrin_wait_for 10 stall_ended || fail "a stalled reader: the second Ctrl+C did not end the process"
exec 7<&-
# STATUS_CONTROL_C_EXIT, 0xC000013A, of which the shell sees the low byte.
[ "$(cat "$work/stall.err.status")" = 58 ] || fail "a stalled reader: status $(cat "$work/stall.err.status")"
[ "$(tavrin_channels)" != "$tavrin_channels_before" ] || fail "a stalled reader: the ended process removed its folder"
left=$(tavrin_channels)
tavrin_grab --fps 0 --size ${width}x$height --frames 1 --raw "$(tavrin_windows_path "$work/next.yuv")" >"$work/next.err" 2>&1 ||
  fail "the start after a stalled reader: $(cat "$work/next.err")"
tavrin_expect_clean_end "the start after a stalled reader" "$work/next.err"
echo "pipe test: a second Ctrl+C ends a run that cannot end, and the next start removes its folder ($left)"
