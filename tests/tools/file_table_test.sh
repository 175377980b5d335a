#!/usr/bin/env bash
# tavrin-grab --file with the files users have: ffmpeg makes each, the tool
# plays it through whatever splitter and decoder the runtime finds and
# streams it as Y4M into ffmpeg, and every frame must be ffmpeg's own decode
# of the file (byte for byte where the runtime's decoder is ffmpeg's, within a
# few steps or a PSNR bound where it is another or rounds otherwise). A file
# the runtime cannot decode, or reads into frames of zero bytes, fails with
# one line that says so, and an empty stream.
# Usage: file_table_test.sh SOURCE_DIR BUILD_TREE PROGRAM MODULE
set -euo pipefail

source_dir=$1 build=$2 program=$3 module=$4
limit=${TAVRIN_FILE_TEST_SECONDS:-240}
width=64 height=48 frames=12

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-files.XXXXXX")
. "$source_dir/tests/support/scripttest.sh"
. "$source_dir/tests/tools/grabtest.sh"

fail() {
  echo "file table test: $*" >&2
  exit 1
}
tavrin_report_errors
tavrin_require ffmpeg ffprobe python3

tavrin_begin_grab_test "$source_dir" "$build" "$build/tests/tools/files-wine" "$limit" "$program" "$module" "$work"

# Pictures and sound of the same length, both ending: ffmpeg does not end a
# file whose first stream is an endless one.
seconds=$((frames / 10)).$((frames % 10))
pattern="-f lavfi -i testsrc=size=${width}x$height:rate=10:duration=$seconds"
# Sound, which no filter of the grab takes, and a second picture unlike the first.
sound="-f lavfi -i sine=frequency=440:duration=$seconds"
second="-f lavfi -i testsrc2=size=${width}x$height:rate=10:duration=$seconds"
# Sound that lasts longer than the video, which the file's length is then.
longer="-f lavfi -i sine=frequency=440:duration=$((frames / 10 + 1))"
# Widths whose rows the runtime's decoder rounds up to 4 bytes in every plane
# (854 and 642 wide: both their luma and their chroma rows; 362 rows have 181
# chroma rows).
# sized SIZE [SECONDS]: 1 s unless SECONDS says; the 1920 wide file takes half
# a second, to keep the table short.
sized() { echo "-f lavfi -i testsrc=size=$1:rate=10:duration=${2:-1}"; }
# Sound as long as a sized file, and VP9 as the runtime decodes it.
second_of_sound="-f lavfi -i sine=frequency=440:duration=1"
vp9="-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt yuv420p"
# Video that does not start at 0, at 25 frames/s, whose frames are 40 ms
# apart: H.264 with AAC in MKV, as ffmpeg writes it, starts at 0.023 s, and
# keeps that start without its sound; -output_ts_offset starts an MP4 at 1 s.
# ffmpeg's AVI has no start time: its offset is a second of dropped frames.
at25="-f lavfi -i testsrc=size=${width}x$height:rate=25:duration=1"
sound25="-f lavfi -i sine=frequency=440:duration=1"
# A video whose frames stop at 0.5 s and go on at 1.5 s, with sound
# throughout, is a gap in time and none in the frames: it plays through.
# file | ffmpeg's inputs and encoding | ffmpeg's decoded layout | tolerance:
# steps per byte, or a PSNR each frame's luma and chroma reach | video streams
# that may be taken | the type the sink takes from the decoder | picture size
# (${width}x$height when none) | frames grabbed, when not the whole file
# The runtime decodes JPEG with another IDCT than ffmpeg's. Each file is
# grabbed whole, its sound along with it. Of two video streams the runtime's
# parser here takes either (its pins come in a varying order and tell no
# stream of the file), so the frames must be those of one of them, whole.
# For 10-bit H.264 and GIF the runtime's decoder offers AYUV first, filled as
# A, Y, U, V, and its own YUY2 with filtered chroma; the tool takes its I420,
# which rounds 10 bits otherwise than ffmpeg. Odd widths play: the decoder
# gives them as YUY2 rows of whole pixel pairs, which the sink copies (H.264 has them only without subsampled chroma, and the runtime
# takes 4:4:4 to 4:2:2 otherwise than ffmpeg); uncompressed YUY2 of an odd
# width is not here, since the runtime's parser loses each row's last V.
# Uncompressed RGB24 comes as the runtime's I420, whose chroma it averages
# otherwise than ffmpeg.
table=(
  "h264.mp4|$pattern -c:v libx264 -pix_fmt yuv420p|yuv420p|0|1|I420"
  "h264.mkv|$pattern -c:v libx264 -pix_fmt yuv420p|yuv420p|0|1|I420"
  "mpeg4.avi|$pattern -c:v mpeg4 -q:v 4|yuv420p|0|1|I420"
  "mjpeg.avi|$pattern -c:v mjpeg -pix_fmt yuvj420p|yuvj420p|6|1|I420"
  "h264-10bit.mp4|$pattern -c:v libx264 -pix_fmt yuv420p10le|yuv420p|45dB|1|I420"
  "animated.gif|$pattern|yuv420p|35dB|1|I420"
  "h264-aac.mp4|$pattern $sound -c:v libx264 -pix_fmt yuv420p -c:a aac|yuv420p|0|1|I420"
  "aac-h264.mp4|$pattern $sound -map 1:a -map 0:v -c:v libx264 -pix_fmt yuv420p -c:a aac|yuv420p|0|1|I420"
  "h264-aac.mkv|$pattern $sound -c:v libx264 -pix_fmt yuv420p -c:a aac|yuv420p|0|1|I420"
  "mpeg4-mp3.avi|$pattern $sound -c:v mpeg4 -q:v 4 -c:a libmp3lame|yuv420p|0|1|I420"
  "sound-outlasts.mp4|$pattern $longer -c:v libx264 -pix_fmt yuv420p -c:a aac|yuv420p|0|1|I420"
  "two-videos-aac.mkv|$pattern $second $sound -map 0:v -map 1:v -map 2:a -c:v libx264 -pix_fmt yuv420p -c:a aac|yuv420p|0|2|I420"
  "h264-854x480.mp4|$(sized 854x480) -c:v libx264 -pix_fmt yuv420p|yuv420p|0|1|I420|854x480"
  "h264-642x362.mp4|$(sized 642x362) -c:v libx264 -pix_fmt yuv420p|yuv420p|0|1|I420|642x362"
  "h264-640x480.mp4|$(sized 640x480) -c:v libx264 -pix_fmt yuv420p|yuv420p|0|1|I420|640x480"
  "h264-644x360.mkv|$(sized 644x360) -c:v libx264 -pix_fmt yuv420p|yuv420p|0|1|I420|644x360"
  "h264-1366x768.mp4|$(sized 1366x768) -c:v libx264 -pix_fmt yuv420p|yuv420p|0|1|I420|1366x768"
  "h264-1920x1080.mp4|$(sized 1920x1080 0.5) -c:v libx264 -pix_fmt yuv420p|yuv420p|0|1|I420|1920x1080"
  "h264-10bit-854x480.mp4|$(sized 854x480) -c:v libx264 -pix_fmt yuv420p10le|yuv420p|45dB|1|I420|854x480"
  "h264-444-641x360.mp4|$(sized 641x360) -c:v libx264 -pix_fmt yuv444p|yuv422p|30dB|1|YUY2|641x360"
  "vp9-854x480.webm|$(sized 854x480) $vp9|yuv420p|0|1|I420|854x480"
  "vp9-opus-642x362.webm|$(sized 642x362) $second_of_sound $vp9 -c:a libopus|yuv420p|0|1|I420|642x362"
  "vp9-641x360.webm|$(sized 641x360) $vp9|yuv420p|0|1|YUY2|641x360"
  "mpeg4-854x480.avi|$(sized 854x480) -c:v mpeg4 -q:v 4|yuv420p|0|1|I420|854x480"
  "mjpeg-854x480.avi|$(sized 854x480) -c:v mjpeg -pix_fmt yuvj420p|yuvj420p|6|1|I420|854x480"
  "i420-640x480.avi|$(sized 640x480) -c:v rawvideo -pix_fmt yuv420p|yuv420p|0|1|I420|640x480"
  "yv12-640x480.avi|$(sized 640x480) -c:v rawvideo -pix_fmt yuv420p -vtag YV12|yuv420p|0|1|YV12|640x480"
  "yuy2-640x480.avi|$(sized 640x480) -c:v rawvideo -pix_fmt yuyv422|yuv422p|0|1|YUY2|640x480"
  "rgb24-640x480.avi|$(sized 640x480) -c:v rawvideo -pix_fmt bgr24|yuv420p|33dB|1|I420|640x480"
  "late-h264-aac.mkv|$at25 $sound25 -c:v libx264 -pix_fmt yuv420p -c:a aac|yuv420p|0|1|I420"
  "late-h264.mkv|-i $work/late-h264-aac.mkv -an -c copy|yuv420p|0|1|I420"
  "late-h264.mp4|$at25 -c:v libx264 -pix_fmt yuv420p -output_ts_offset 1|yuv420p|0|1|I420"
  "late-mpeg4.avi|$at25 -c:v mpeg4 -q:v 4 -output_ts_offset 1|yuv420p|0|1|I420"
  "gap-aac.mp4|$pattern $longer -vf setpts=PTS+gte(N\\,5)/TB -fps_mode passthrough -c:v libx264 -pix_fmt yuv420p -c:a aac|yuv420p|0|1|I420"
)
for entry in "${table[@]}"; do
  IFS='|' read -r file encoding layout tolerance streams decoded size count <<<"$entry"
  size=${size:-${width}x$height}
  picture_width=${size%x*} picture_height=${size#*x}
  some=()
  [ -z "$count" ] || some=(-frames:v "$count")
  # shellcheck disable=SC2086
  # Without -frames:v, which ffmpeg applies to the first video stream alone.
  timeout -k 5 60 ffmpeg -nostdin -v error $encoding "$work/$file" ||
    fail "$file: ffmpeg cannot make it"
  for ((stream = 0; stream < streams; ++stream)); do
    # Each decoded frame once, as the file times it: no frame doubled to fill a late start.
    timeout -k 5 60 ffmpeg -nostdin -v error -i "$work/$file" -map 0:v:$stream "${some[@]}" -fps_mode passthrough -f rawvideo \
      -pix_fmt "$layout" "$work/$file.reference$stream"
  done
  set +e
  tavrin_grab --file "$(tavrin_windows_path "$work/$file")" ${count:+--frames "$count"} --y4m - 2>"$work/$file.err" |
    tee "$work/$file.y4m" |
    timeout -k 5 60 ffmpeg -nostdin -v error -i - -f rawvideo -pix_fmt yuv422p - >"$work/$file.streamed"
  statuses="${PIPESTATUS[*]}"
  set -e
  [ "$statuses" = "0 0 0" ] || fail "$file: statuses $statuses: $(cat "$work/$file.err")"
  header=$(head -1 "$work/$file.y4m")
  rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$work/$file")
  [[ $header == "YUV4MPEG2 W$picture_width H$picture_height F${rate/\//:} "* ]] || fail "$file: the Y4M header is '$header'"
  compared=''
  for ((stream = 0; stream < streams; ++stream)); do
    if result=$(python3 "$source_dir/tests/tools/compare_decoded.py" "$work/$file.streamed" \
      "$work/$file.reference$stream" "$picture_width" "$picture_height" "$tolerance" "$layout" 2>&1); then
      compared=ok
      break
    fi
    compared+="video stream $stream: $result; "
  done
  [ "$compared" = ok ] || fail "$file: $compared"
  grep -q "^grabbed .*, decoded as $decoded into " "$work/$file.err" ||
    fail "$file: not decoded as $decoded: $(cat "$work/$file.err")"
  [ "$streams" = 1 ] || result+=" (video stream $stream)"
  tavrin_expect_clean_end "$file" "$work/$file.err"
  echo "file table test: $file: $result, decoded as $decoded"
done

# A video that ends before the file's sound does ends the grab with status 0
# and the line that says so (the table's sound-outlasts.mp4).
said=$(tr -d '\r' <"$work/sound-outlasts.mp4.err")
grep -Eq "^tavrin-grab: the video ended after $frames of the [0-9]+ frames the file announces$" <<<"$said" ||
  fail "sound-outlasts.mp4: the tool said '$said'"
echo "file table test: a video that ends early ends the grab with the line that says so"

# A grab of the first frames stops the file while the tool holds its next
# frame for a request that does not come: the stop lets it go at once, in
# this process and with a reader process, whose requests reach it from there.
for way in here reader; do
  out=$work/first-$way
  started=$SECONDS
  if [ $way = here ]; then
    tavrin_grab --file "$(tavrin_windows_path "$work/late-h264-aac.mkv")" --frames 3 --out "$(tavrin_windows_path "$out")" \
      >"$out.log" 2>&1 || fail "the first frames ($way): status $?: $(cat "$out.log")"
  else
    tavrin_grab --file "$(tavrin_windows_path "$work/late-h264-aac.mkv")" --frames 3 --reader-process \
      --out "$(tavrin_windows_path "$out")" >"$out.log" 2>&1 || fail "the first frames ($way): status $?: $(cat "$out.log")"
  fi
  took=$((SECONDS - started))
  [ $took -le 20 ] || fail "the first frames ($way): the run took $took s: $(cat "$out.log")"
  [ "$(ls "$out")" = "$(printf 'frame-0001.png\nframe-0002.png\nframe-0003.png')" ] ||
    fail "the first frames ($way): the folder holds $(ls "$out")"
  tavrin_expect_clean_end "the first frames ($way)" "$out.log"
done
echo "file table test: a grab of the first 3 frames ends at once, in this process and with a reader process"

# Files the runtime cannot play: an MPEG-4 AVI relabelled with a codec nobody
# knows, text, and uncompressed NV12 AVI.
ffmpeg -nostdin -v error $pattern -frames:v $frames -c:v mpeg4 "$work/mpeg4-source.avi"
python3 - "$work/mpeg4-source.avi" "$work/unknown-codec.avi" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
head = data[:4096].replace(b'FMP4', b'QQQQ').replace(b'XVID', b'QQQQ')
open(sys.argv[2], 'wb').write(head + data[4096:])
PY
echo "not a movie" >"$work/notes.avi"
# A file the runtime reads into frames of nothing but zero bytes: uncompressed
# I420 AVI at a width that is not a multiple of 8. No picture of it can come
# through the sink, so the grab fails with one line before any frame; a raw
# stream has no header that goes out before it.
timeout -k 5 60 ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=854x480:rate=25 -t 1 -c:v rawvideo \
  -pix_fmt yuv420p "$work/i420-854.avi"
# Uncompressed NV12 AVI, which the runtime's parsers here read but offer no
# video of.
# shellcheck disable=SC2046
timeout -k 5 60 ffmpeg -nostdin -v error $(sized 640x480) -c:v rawvideo -pix_fmt nv12 "$work/nv12.avi"
# A picture smaller than the sink lays, as the decoder gives it and uncompressed.
# shellcheck disable=SC2046
timeout -k 5 60 ffmpeg -nostdin -v error $(sized 16x16) -c:v libx264 -pix_fmt yuv420p "$work/tiny.mp4"
# file | the error line after "tavrin-grab: error: " | stream
refusals=(
  "tiny.mp4|.*tiny.mp4 cannot be played into the sink: its video is video I420 16x16 .*, and the sink takes pictures of at least 20x20 pixels$|--y4m"
  "unknown-codec.avi|.*unknown-codec.avi has no video stream that the runtime can decode|--y4m"
  "notes.avi|.*notes.avi is no media file the runtime can read|--y4m"
  "i420-854.avi|frame 1 came as zero bytes, which is no picture|--raw"
  "nv12.avi|.*nv12.avi has no video stream that the runtime can decode|--y4m"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r file message stream <<<"$entry"
  set +e
  tavrin_grab --file "$(tavrin_windows_path "$work/$file")" "$stream" - 2>"$work/$file.err" >"$work/$file.out"
  status=$?
  set -e
  [ $status = 1 ] || fail "$file: status $status: $(cat "$work/$file.err")"
  said=$(tr -d '\r' <"$work/$file.err")
  lines=$(grep -c '^tavrin-grab: error: ' <<<"$said" || true)
  [ "$lines" = 1 ] || fail "$file: $lines error lines: $(cat "$work/$file.err")"
  grep -q "^tavrin-grab: error: $message" <<<"$said" ||
    fail "$file: the tool said '$(cat "$work/$file.err")'"
  [ ! -s "$work/$file.out" ] || fail "$file: $(stat -c %s "$work/$file.out") bytes on standard output"
  tavrin_expect_clean_end "$file" "$work/$file.err"
  echo "file table test: $file: refused: ${message#'.*'}"
done
