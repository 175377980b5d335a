#!/usr/bin/env bash
# Installs what building and testing Tavrin needs on Debian 12, for both
# bitnesses: the i386 architecture, the MinGW-w64 cross compilers for i686 and
# x86_64, 32- and 64-bit Wine with the GStreamer plugins their splitters and
# decoders use, GoogleTest sources and stb, and for the viewer's test an X
# server (Xvfb) with screenshot and input tools, zip for the release package,
# wixl and msitools for its Windows Installer packages, ffmpeg, which makes
# the files of the end-to-end conversion and file tests and decodes them for
# comparison, python3 for the check of the documentation's links and the file
# tests' comparison, a host C compiler, which the SDK's CMake configuration
# must refuse, and the host's C++ compiler with libyuv for the native
# conversion bench.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
case ${1:-} in
  -h|--help)
    echo "usage: scripts/setup.sh"
    echo "Installs with apt-get what building and testing Tavrin needs on Debian 12, as root or through sudo; does nothing when all is there."
    exit 0
    ;;
  '') ;;
  *) echo "usage: scripts/setup.sh" >&2; exit 2 ;;
esac

packages=(
  cmake
  make
  g++-mingw-w64-i686
  binutils-mingw-w64-i686
  g++-mingw-w64-x86-64
  binutils-mingw-w64-x86-64
  wine
  wine32:i386
  wine64
  googletest
  libstb-dev
  gstreamer1.0-plugins-base:i386
  gstreamer1.0-plugins-good:i386
  gstreamer1.0-plugins-base:amd64
  gstreamer1.0-plugins-good:amd64
  gstreamer1.0-libav:i386
  gstreamer1.0-libav:amd64
  xvfb
  x11-apps
  imagemagick
  xdotool
  procps
  zip
  wixl
  msitools
  ffmpeg
  unzip
  python3
  llvm
  lld
  gcc
  libc6-dev
  g++
  libyuv-dev
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep "^install ok installed$" >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

need_update=0
if ! dpkg --print-foreign-architectures | grep -x i386 >/dev/null; then
  as_root dpkg --add-architecture i386
  need_update=1
fi

candidate() {
  apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ { print $2 }'
}
has_candidate() {
  local c
  c=$(candidate "$1")
  [ -n "$c" ] && [ "$c" != "(none)" ]
}

for p in "${missing[@]}"; do
  has_candidate "$p" || need_update=1
done

export DEBIAN_FRONTEND=noninteractive
echo "setup: missing ${missing[*]}" >&2
if [ "$need_update" = 1 ]; then
  echo "setup: updating the package lists" >&2
  as_root apt-get update -q >/dev/null || { echo "setup: apt-get update failed" >&2; exit 1; }
fi

for p in "${missing[@]}"; do
  has_candidate "$p" || { echo "setup: package '$p' is not available from the configured apt sources" >&2; exit 1; }
done

log=$(mktemp -t tavrin-setup.XXXXXX)
echo "setup: installing ${#missing[@]} packages and what they need; this can take a few minutes" >&2
as_root apt-get install -y -q --no-install-recommends "${missing[@]}" >"$log" 2>&1 || true
for p in "${missing[@]}"; do
  installed "$p" || { echo "setup: could not install '$p' (apt-get's output is in $log)" >&2; exit 1; }
done
rm -f "$log"
