# Sourced by the Wine scripts: sets the environment for the private prefix of
# the Wine tree $1 (absolute or relative): a build tree, or a folder of the
# tests. Its architecture (win32 or win64) is in TREE/winearch, which the
# build tree's configure step writes; its prefix is TREE/wineprefix.
tavrin_wine_env() {
  local build
  # Wine wants the prefix as an absolute path.
  build=$(cd "$1" 2>/dev/null && pwd) || {
    echo "wine: there is no build tree at $1" >&2
    return 1
  }
  if [ ! -f "$build/winearch" ]; then
    echo "wine: $build is not a configured build tree (no winearch file)" >&2
    return 1
  fi
  WINEARCH=$(cat "$build/winearch")
  export WINEPREFIX="$build/wineprefix" WINEARCH
  # Only the programs' own lines: no Wine diagnostics, and no sound drivers,
  # whose libraries complain on a machine without sound.
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d}"
}

# Creates the prefix that tavrin_wine_env named when it is not there yet,
# saying so, since that takes a while; Wine's own notes about it are kept
# for a failure. (A prefix whose making was cut short Wine itself brings up
# to date.)
tavrin_wine_prepare() {
  [ -d "$WINEPREFIX" ] && return 0
  echo "wine: preparing the $WINEARCH Wine prefix $WINEPREFIX, about 15 s the first time" >&2
  local log attempt
  log=$(mktemp "${TMPDIR:-/tmp}/tavrin-wineboot.XXXXXX")
  for attempt in 1 2; do
    mkdir -p "$WINEPREFIX"
    if wineboot -i >"$log" 2>&1; then
      rm -f "$log"
      # The registry is on disk only once the prefix's wineserver has ended.
      # A program that starts while that server ends gets a new server,
      # which can read a registry not yet written, without the runtime's
      # classes.
      wineserver -w >/dev/null 2>&1 || true
      return 0
    fi
    # A failed making leaves no prefix, so that the next try, and the next
    # run, start from scratch.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    [ $attempt = 2 ] || echo "wine: wineboot failed; making the prefix once more" >&2
  done
  echo "wine: cannot create the $WINEARCH prefix $WINEPREFIX; wineboot said:" >&2
  tail -n 20 "$log" >&2
  rm -f "$log"
  return 1
}

# Whether process $1 runs in the prefix that tavrin_wine_env named. A
# process whose first thread has ended (one that hangs in its exit) keeps its
# environment in its other threads. (The environment is read whole: a reader
# that stops at the first match would end the writer with a broken pipe.)
tavrin_in_prefix() {
  local environment task
  for task in "/proc/$1" "/proc/$1"/task/*; do
    environment=$(tr '\0' '\n' 2>/dev/null <"$task/environ") && [ -n "$environment" ] && break
  done
  grep -qxF "WINEPREFIX=$WINEPREFIX" <<<"$environment"
}
