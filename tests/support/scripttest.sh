# Sourced by the script tests that drive the Windows programs themselves
# (tavrin-grab's window under Xvfb, its streams in a pipe, the release
# package): the tools they need, a report of the command that stopped one, a
# watchdog, waits, and a Wine prefix of the test's own inside the build tree,
# kept from run to run, whose temp folder and processes are only the test's.
# The script defines fail MESSAGE, which ends it.

# tavrin_require TOOL...: fails, naming the tool, when one is not installed,
# rather than failing later for a reason that does not say so.
tavrin_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed; scripts/setup.sh installs it"
  done
}

# From here on, a command that ends the script through set -e says so: its
# line, the command, and its status (a script that ends with no word of why
# cannot be mended).
tavrin_report_errors() {
  set -E
  trap 'tavrin_report_error $? "$LINENO" "$BASH_COMMAND"' ERR
}
tavrin_report_error() {
  # Under set +e a failure is the script's to look at.
  [[ $- == *e* ]] || return 0
  echo "$(basename "$0"): FAILED: line $2 stopped the test with status $1: $3" >&2
}

# After $1 seconds this shell gets SIGTERM, which fails it, as an interrupt does.
tavrin_start_watchdog() {
  trap "fail 'watchdog: not done within $1 s'" TERM
  trap 'fail "interrupted"' INT
  (
    trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
    sleep "$1" &
    sleeper=$!
    wait "$sleeper" && kill -TERM $$
  ) >/dev/null 2>&1 &
  tavrin_watchdog_pid=$!
}

tavrin_stop_watchdog() {
  [ -n "${tavrin_watchdog_pid:-}" ] || return 0
  kill "$tavrin_watchdog_pid" 2>/dev/null || true
  wait "$tavrin_watchdog_pid" 2>/dev/null || true
  tavrin_watchdog_pid=''
}

# tavrin_wait_for SECONDS COMMAND...: waits up to SECONDS for the command to succeed.
tavrin_wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# tavrin_start_own_prefix SOURCE_DIR BUILD_TREE TREE: makes TREE a tree of
# BUILD_TREE's architecture, sets the environment for its prefix and starts
# it; tavrin_temp is the prefix's temp folder (Wine names the user's folder
# after the Unix user).
tavrin_start_own_prefix() {
  tavrin_own_source=$1
  tavrin_own_tree=$3
  mkdir -p "$tavrin_own_tree"
  cp "$2/winearch" "$tavrin_own_tree/winearch"
  . "$tavrin_own_source/scripts/wine-env.sh"
  tavrin_wine_env "$tavrin_own_tree"
  timeout -k 10 120 "$tavrin_own_source/scripts/wine-prefix.sh" start "$tavrin_own_tree" ||
    fail "the test's prefix $WINEPREFIX could not be started within 120 s"
  tavrin_temp="$WINEPREFIX/drive_c/users/$(id -un)/Temp"
  [ -d "$tavrin_temp" ] || fail "no temp folder at $tavrin_temp"
}

# Stops the prefix's wineserver, which ends whatever of the test still runs in it.
tavrin_stop_own_prefix() {
  [ -n "${tavrin_own_tree:-}" ] || return 0
  "$tavrin_own_source/scripts/wine-prefix.sh" stop "$tavrin_own_tree"
  tavrin_own_tree=''
}

# The channel folders in the prefix's temp folder.
tavrin_channels() { find "$tavrin_temp" -maxdepth 1 -name 'tavrin-channel-*' | sort; }

# tavrin_grab_processes [PART]: the tavrin-grab processes of the prefix whose
# command line holds PART. In a win32 prefix that is the one started; in a
# win64 prefix wine starts a 64-bit program through start.exe, which waits
# for it and passes its exit status on, but does not pass Ctrl+C on; it is
# left out.
tavrin_grab_processes() {
  local process
  for process in $(pgrep -f 'tavrin-grab\.exe' || true); do
    tavrin_in_prefix "$process" || continue
    case $(tr '\0' ' ' 2>/dev/null <"/proc/$process/cmdline") in
      start.exe*) ;;
      *"${1:-}"*) echo "$process" ;;
    esac
  done
}
