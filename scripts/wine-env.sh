# Sourced by the Wine scripts: sets the environment for the private prefix of
# the build tree $1 (absolute or relative), whose architecture (win32 or win64)
# the tree's configure step wrote to BUILD/winearch.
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
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
}
