# Sourced after scripttest.sh by the script tests that run tavrin-grab in a
# Wine prefix of the test's own: the test's start and end, and the steps they
# share.

# tavrin_begin_grab_test SOURCE_DIR BUILD_TREE TREE SECONDS PROGRAM MODULE WORK:
# on exit the prefix TREE is stopped, the watchdog too and the work folder
# WORK removed; the watchdog fails the test after SECONDS; the prefix is
# started, with no channel folder in it.
tavrin_begin_grab_test() {
  tavrin_grab_program=$5
  tavrin_grab_module=$6
  tavrin_grab_work=$7
  trap tavrin_end_grab_test EXIT
  tavrin_start_watchdog "$4"
  tavrin_start_own_prefix "$1" "$2" "$3"
  # The prefix is the test's own and its wineserver was stopped, so a folder
  # here is one that a failed earlier run left; the rerun of that test must
  # not fail for it.
  rm -rf "$tavrin_temp"/tavrin-channel-*
  tavrin_channels_before=$(tavrin_channels)
}

# Ends whatever a failed step left running in the test's prefix.
tavrin_end_grab_test() {
  tavrin_stop_own_prefix
  tavrin_stop_watchdog
  rm -rf "$tavrin_grab_work"
}

# The Windows name of a host path, on Wine's drive Z:.
tavrin_windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# tavrin_grab ARGS...: tavrin-grab with the built module in the test's prefix,
# bounded in time. A Ctrl+C that a test sends reaches timeout too, which
# passes it on and kills the program if it has not ended some seconds later:
# long enough for a graph's teardown on a loaded machine.
tavrin_grab() {
  timeout -k 30 60 "$tavrin_own_source/scripts/wine-run.sh" "$tavrin_own_tree" "$tavrin_grab_program" \
    --module "$tavrin_grab_module" "$@"
}

# tavrin_grab_until_frame_one STEP ERRORS ARGS...: tavrin_grab ARGS in the
# background, its standard error into ERRORS and its status into
# ERRORS.status once it ends (standard output is the caller's); returns once
# it grabbed frame 1, with the background job in $grab_job and the tool's
# process in $grab_process.
tavrin_grab_until_frame_one() {
  local step=$1 errors=$2
  shift 2
  (
    set +e
    tavrin_grab "$@" 2>"$errors"
    echo $? >"$errors.status"
  ) &
  grab_job=$!
  tavrin_grabbed_one() { grep -q '^grabbing: frame 1,' "$errors"; }
  tavrin_wait_for 60 tavrin_grabbed_one || fail "$step: no frame within 60 s: $(cat "$errors")"
  grab_process=$(tavrin_grab_processes)
  [ -n "$grab_process" ] || fail "$step: the tool's process is not found"
}

# tavrin_expect_clean_end STEP ERRORS: no crash in the run's standard error, and
# nothing of it left behind.
tavrin_expect_clean_end() {
  ! grep -q 'Unhandled exception' "$2" || fail "$1: the tool crashed: $(cat "$2")"
  [ "$(tavrin_channels)" = "$tavrin_channels_before" ] || fail "$1: a channel folder is left: $(tavrin_channels); the run said: $(cat "$2")"
  [ -z "$(tavrin_grab_processes)" ] || fail "$1: a tavrin-grab process is left"
}
