# Sourced by the package tests, which make the packages from this x64 tree
# and the x86 tree beside it; most install them in a fresh Wine prefix of
# their own (the zip's scripts, the Windows Installer packages). The script
# sets test_name, source_dir, build (this x64 tree), peer (the x86 tree) and
# work before it sources this file.
step_limit=120  # seconds any one Windows program may take

# The package tests' fail MESSAGE, which scripttest.sh calls as well.
fail() {
  echo "$test_name: FAILED: $*" >&2
  exit 1
}
. "$source_dir/tests/support/scripttest.sh"
tavrin_report_errors

[ -f "$peer/winearch" ] ||
  fail "the x86 build tree $peer is missing; build it first (./tavrin test builds x86, then x64)"

# WORK_DIR stands for a build tree of its own to the Wine scripts: its prefix
# is WORK_DIR/wineprefix, of the architecture WINEARCH.
tavrin_use_own_prefix() {  # WORK_DIR WINEARCH
  mkdir -p "$1"
  echo "$2" >"$1/winearch"
  . "$source_dir/scripts/wine-env.sh"
  tavrin_wine_env "$1"
}

# A fresh prefix: a previous run's server is stopped and awaited before its
# prefix goes.
tavrin_remove_prefix() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
}

# Makes the prefix anew and keeps its server running until the script ends;
# a test that passed removes it (tavrin_pass_and_remove_prefix).
tavrin_start_fresh_prefix() {  # WORK_DIR
  tavrin_remove_prefix
  trap '"$source_dir/scripts/wine-prefix.sh" stop "'"$1"'"' EXIT
  timeout -k 10 300 "$source_dir/scripts/wine-prefix.sh" start "$1" ||
    fail "the fresh prefix $WINEPREFIX could not be made within 300 s"
}
tavrin_pass_and_remove_prefix() {  # WHAT
  trap - EXIT
  tavrin_remove_prefix
  echo "$1: passed"
}

# tavrin_wine_quiet LIMIT WHAT PROGRAM ARGS...: runs a Windows program with a
# watchdog; its output lands in $output, its exit status in $status.
tavrin_wine_quiet() {
  local limit=$1 what=$2
  shift 2
  status=0
  # stdin at its end: a pause returns at once.
  output=$(timeout -k 10 "$limit" wine "$@" 2>&1 </dev/null) || status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    fail "$what did not finish within $limit s; its output so far:"$'\n'"$output"
  fi
}
# tavrin_wine_step LIMIT WHAT PROGRAM ARGS...: the same, and shows the output.
tavrin_wine_step() {
  tavrin_wine_quiet "$@"
  local what=$2
  # The sound system's complaints about a machine without sound are left out.
  printf '%s\n' "$output" | grep -v '^ALSA lib' | awk -v what="$what" '{ print "  [" what "] " $0 }' || true
}
tavrin_expect_output() {  # WHAT TEXT
  grep -qF -- "$2" <<<"$output" || fail "$1 did not say \"$2\""
}
tavrin_expect_no_output() {  # WHAT TEXT
  ! grep -qF -- "$2" <<<"$output" || fail "$1 said \"$2\""
}

class_key='HKCR\CLSID\{6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64}'
tavrin_class_registered() {  # BITS: the class key is in that registry view
  tavrin_wine_step "$step_limit" "reg query /reg:$1" reg query "$class_key" "/reg:$1"
  [ "$status" = 0 ]
}

# tavrin_grab_frames ARCH PROGRAM_FOLDER: the installed tavrin-grab of ARCH
# grabs 3 frames through the registered filter (no --module) into
# WORK/frames-ARCH.
tavrin_grab_frames() {
  rm -rf "$work/frames-$1"
  tavrin_wine_step "$step_limit" "$1 tavrin-grab" "$2\\$1\\tavrin-grab.exe" \
    --fps 0 --size 160x120 --frames 3 --out "Z:${work//\//\\}\\frames-$1"
  [ "$status" = 0 ] || fail "the $1 tavrin-grab could not grab through the registered filter"
  tavrin_expect_output "the $1 tavrin-grab" "grabbed 3 frames"
  local n
  for n in 1 2 3; do
    [ -s "$work/frames-$1/frame-000$n.png" ] || fail "the $1 tavrin-grab wrote no frame-000$n.png"
  done
  ! cmp -s "$work/frames-$1/frame-0001.png" "$work/frames-$1/frame-0002.png" ||
    fail "frames 1 and 2 are the same picture: the source's frames did not come through"
}
