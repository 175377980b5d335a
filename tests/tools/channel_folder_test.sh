#!/usr/bin/env bash
# The channel folders a grab clears at its start, in a real temp folder: a
# link named like an abandoned folder is left alone, and so is the folder it
# points at, with files of the channel's names in it; the folder of a run
# that was killed goes.
# Usage: channel_folder_test.sh SOURCE_DIR BUILD_TREE PROGRAM MODULE
set -euo pipefail

source_dir=$1 build=$2 program=$3 module=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-folders.XXXXXX")
. "$source_dir/tests/support/scripttest.sh"
. "$source_dir/tests/tools/grabtest.sh"

fail() {
  echo "channel folder test: $*" >&2
  exit 1
}
tavrin_report_errors

# A prefix of the test's own, kept from run to run.
tavrin_begin_grab_test "$source_dir" "$build" "$build/tests/tools/folders-wine" 240 "$program" "$module" "$work"

# Another account's folder, and links to it named as channel folders are, of
# a process that no longer runs, in the library's name forms of now and of
# before.
victim=$work/victim
mkdir "$victim"
echo keep >"$victim/keep.txt"
echo frame >"$victim/frame.tmp"
echo owner >"$victim/owner.lock"
links=("$tavrin_temp/tavrin-channel-99999-1-0000000000000000" "$tavrin_temp/tavrin-channel-99999-2")
for link in "${links[@]}"; do ln -sfn "$victim" "$link"; done
tavrin_grab --fps 0 --size 160x120 --frames 1 --raw "$(tavrin_windows_path "$work/one.yuv")" >"$work/one.err" 2>&1 ||
  fail "a grab beside links named as abandoned folders: $(cat "$work/one.err")"
[ "$(ls "$victim")" = "$(printf 'frame.tmp\nkeep.txt\nowner.lock')" ] ||
  fail "the grab deleted the victim's files: its folder holds $(ls "$victim")"
for link in "${links[@]}"; do [ -L "$link" ] || fail "the link $link went"; done
rm -f "${links[@]}"
tavrin_expect_clean_end "a grab beside links" "$work/one.err"
echo "channel folder test: links named as abandoned folders, and the folder they point at, stay"

# A run killed in its grab leaves its folder, which the next start removes.
tavrin_grab_until_frame_one "a run to kill" "$work/long.err" --fps 0 --size 160x120 --raw "$(tavrin_windows_path "$work/long.yuv")"
kill -KILL $grab_process
wait $grab_job || true
left=$(tavrin_channels)
[ "$left" != "$tavrin_channels_before" ] || fail "a killed run: no folder was left to clear"
tavrin_grab --fps 0 --size 160x120 --frames 1 --raw "$(tavrin_windows_path "$work/next.yuv")" >"$work/next.err" 2>&1 ||
  fail "the start after a killed run: $(cat "$work/next.err")"
tavrin_expect_clean_end "the start after a killed run" "$work/next.err"
echo "channel folder test: the next start removes the folder of a killed run ($left)"
