#!/usr/bin/env bash
# The tools' text on a console and redirected, with names beyond ASCII: on a
# console (a pseudo-terminal from script(1), which Wine's console serves in
# the terminal's UTF-8) each line shows the names as they are, whatever the
# console's code page; into a file the same text arrives as UTF-8 bytes.
# Usage: console_text_test.sh SOURCE_DIR BUILD_TREE GRAB_PROGRAM CHECK_PROGRAM MODULE
set -euo pipefail

source_dir=$1 build=$2 program=$3 check_program=$4 module=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-console.XXXXXX")
. "$source_dir/tests/support/scripttest.sh"
. "$source_dir/tests/tools/grabtest.sh"

fail() {
  echo "console text test: $*" >&2
  exit 1
}
tavrin_report_errors
tavrin_require script stty

tavrin_begin_grab_test "$source_dir" "$build" "$build/tests/tools/console-wine" 240 "$program" "$module" "$work"

# The terminal's text in UTF-8, wide enough that no line wraps.
export LC_ALL=C.UTF-8
# on_console FILE PROGRAM ARGS...: runs the program on a console; what the
# terminal showed lands in FILE, less its control sequences and its spaces
# (the console may draw a space as a cursor move); returns the program's
# status.
on_console() {
  local file=$1 command
  shift
  printf -v command '%q ' "$source_dir/scripts/wine-run.sh" "$tavrin_own_tree" "$@"
  local status=0
  timeout -k 10 60 script -q -e -c "stty cols 1000; $command" /dev/null </dev/null >"$file.raw" 2>&1 || status=$?
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/[\r ]//g' "$file.raw" >"$file"
  return $status
}

frames=$work/模块帧
missing='C:\模块\none.ax'
# Each case: name, expected status, the text to find, then the program and
# its arguments.
cases=(
  "an error on standard error|1|module not found: $missing is no file|$program|--module|$missing"
  "a summary on standard output|0|into $(tavrin_windows_path "$frames")|$program|--module|$(tavrin_windows_path "$module")|--fps|0|--size|160x120|--frames|3|--out|$(tavrin_windows_path "$frames")"
  "tavrin-check's lines|1|tavrin-check: |$check_program"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r -a fields <<<"$entry"
  name=${fields[0]} expected=${fields[1]} text=${fields[2]}
  run=("${fields[@]:3}")
  rm -rf "$frames"
  status=0
  on_console "$work/console.txt" "${run[@]}" || status=$?
  [ "$status" = "$expected" ] || fail "$name, on a console: status $status, not $expected: $(cat "$work/console.txt")"
  grep -qF -- "${text// /}" "$work/console.txt" ||
    fail "$name, on a console: the terminal does not show \"$text\"; it shows: $(cat "$work/console.txt")"
  rm -rf "$frames"
  status=0
  timeout -k 10 60 "$source_dir/scripts/wine-run.sh" "$tavrin_own_tree" "${run[@]}" \
    >"$work/redirected.txt" 2>&1 </dev/null || status=$?
  [ "$status" = "$expected" ] || fail "$name, redirected: status $status, not $expected: $(cat "$work/redirected.txt")"
  grep -qF -- "$text" "$work/redirected.txt" ||
    fail "$name, redirected: the UTF-8 text \"$text\" is not in: $(cat "$work/redirected.txt")"
  echo "console text test: $name: \"$text\" on a console and redirected"
done
