#!/usr/bin/env bash
# Every command and tool answers --help and -h with its own usage, exit
# status 0, and does nothing else: the shell commands start no build, no
# package install and no Wine process (each of those programs is a stand-in
# on PATH that notes its call), and the Windows tools make no graph. An
# unknown option is refused with the usage and status 2, also starting nothing.
# Usage: help_test.sh SOURCE_DIR WINE_TREE GRAB_EXE CHECK_EXE BENCH_EXE
set -euo pipefail
source_dir=$1 wine_tree=$2
windows_tools=("$3" "$4" "$5")

fail() {
  echo "help test: FAILED: $*" >&2
  exit 1
}
. "$source_dir/tests/support/scripttest.sh"
tavrin_report_errors
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-help.XXXXXX")
trap 'tavrin_stop_watchdog; rm -rf "$work"' EXIT
tavrin_start_watchdog 120

# Stand-ins for everything a command could start.
stubs=$work/bin
mkdir -p "$stubs"
for program in cmake ctest make apt-get dpkg dpkg-query sudo wine wine64 wineboot wineserver \
    winepath regsvr32 Xvfb ffmpeg zip unzip debootstrap chroot git; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$program" "$work/started" >"$stubs/$program"
  chmod +x "$stubs/$program"
done

failures=0
# expect STATUS COMMAND...: runs the command with the stand-ins first on PATH.
expect() {
  local status=$1 run=0 out err
  shift
  rm -f "$work/started"
  out=$(cd "$source_dir" && PATH="$stubs:$PATH" TAVRIN_BUILD="$work/build" timeout 30 "$@" 2>"$work/err") || run=$?
  err=$(cat "$work/err")
  local shown="$* ->"
  if [ "$run" != "$status" ]; then
    echo "  FAIL $shown exit status $run, not $status"; failures=$((failures + 1)); return
  fi
  # Help is the usage on standard output; a refusal names what it refused
  # and gives the usage on standard error.
  if [ "$status" = 0 ] && [[ $out != usage:* ]]; then
    echo "  FAIL $shown its output does not start with \"usage:\": ${out:0:80}"; failures=$((failures + 1)); return
  fi
  if [ "$status" != 0 ] && ! grep -q '^usage:' <<<"$err"; then
    echo "  FAIL $shown it gave no usage on standard error: ${err:0:80}"; failures=$((failures + 1)); return
  fi
  if [ "$status" = 0 ] && [ -n "$err" ]; then
    echo "  FAIL $shown it wrote to standard error: $err"; failures=$((failures + 1)); return
  fi
  if [ -s "$work/started" ]; then
    echo "  FAIL $shown it started $(tr '\n' ';' <"$work/started")"; failures=$((failures + 1)); return
  fi
  [ ! -e "$work/build" ] || { echo "  FAIL $shown it made a build folder"; failures=$((failures + 1)); return; }
  echo "  ok   $shown $status"
}

for help in --help -h; do
  expect 0 ./tavrin "$help"
  for command in demo test bench package; do expect 0 ./tavrin "$command" "$help"; done
  expect 0 ./tavrin bench --quick "$help"
  for script in scripts/setup.sh scripts/wine-run.sh scripts/wine-prefix.sh scripts/package.sh \
      scripts/package-msi.py scripts/bare-debian-check.sh scripts/demo.sh bench/run.sh \
      bench/native/run.sh; do
    expect 0 "$script" "$help"
  done
done
for command in demo test bench package; do expect 2 ./tavrin "$command" --frobnicate; done
expect 2 ./tavrin frobnicate
expect 2 ./tavrin

# The Windows tools, in the tests' prefix: usage on standard output, status
# 0, and no graph made (a graph would leave a channel folder or fail here for
# want of a registered sink).
. "$source_dir/scripts/wine-env.sh"
tavrin_wine_env "$wine_tree"
for tool in "${windows_tools[@]}"; do
  for help in --help -h; do
    run=0
    out=$(timeout 60 wine "$tool" "$help" 2>"$work/err" </dev/null) || run=$?
    shown="$(basename "$tool") $help ->"
    if [ "$run" != 0 ] || [[ $out != usage:* ]] || [ -s "$work/err" ]; then
      echo "  FAIL $shown status $run, output ${out:0:80}, errors $(cat "$work/err")"
      failures=$((failures + 1))
    else
      echo "  ok   $shown 0"
    fi
  done
done

[ "$failures" = 0 ] || fail "$failures of the commands above did not answer as they should"
echo "help test: passed"
