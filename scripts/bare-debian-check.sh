#!/usr/bin/env bash
# The README's promise on a bare machine: makes a minimal Debian 12 root with
# debootstrap that holds only git and ca-certificates beyond the base system,
# clones this repository's committed HEAD into it, and runs ./tavrin demo and
# then ./tavrin test there on two cores, as a newcomer would, timing each.
# Prints each command's time and result (the demo's package installation
# apart), and removes everything it made, mounts included. Runs as root; it
# installs debootstrap on this machine when it is missing. The packages come
# from the mirror this machine's own apt sources name.
# Usage: scripts/bare-debian-check.sh [--cores LIST] [--dir DIR] [--mirror URL]
#   --cores LIST   the processors to run on, as taskset takes them (default 0,1)
#   --dir DIR      where to make the root (default: a new folder in /var/tmp)
#   --mirror URL   the Debian mirror (default: the first of this machine's apt sources)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<'TXT'
usage: scripts/bare-debian-check.sh [--cores LIST] [--dir DIR] [--mirror URL]

Runs ./tavrin demo, then ./tavrin test, in a clone of this repository's HEAD inside a
minimal Debian 12 root made with debootstrap (git and ca-certificates only), on two
cores, timed; then removes the root. Run it as root, before a change to setup,
packaging or the test harness is called done.

  --cores LIST   the processors to run on, as taskset takes them (default 0,1)
  --dir DIR      where to make the root (default: a new folder in /var/tmp)
  --mirror URL   the Debian mirror (default: the first of this machine's apt sources)
TXT
}
cores=0,1 parent=/var/tmp mirror=''
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --cores|--dir|--mirror)
      [ $# -ge 2 ] || { echo "bare check: $1 needs a value" >&2; exit 2; }
      case $1 in --cores) cores=$2 ;; --dir) parent=$2 ;; --mirror) mirror=$2 ;; esac
      shift 2
      ;;
    *) echo "bare check: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
[ "$(id -u)" = 0 ] || { echo "bare check: run it as root (it mounts and chroots)" >&2; exit 2; }

say() { echo "bare check: $*"; }

if [ -z "$mirror" ]; then
  # The first Debian archive that this machine's apt sources name.
  sources=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list \
    2>/dev/null || true)
  mirror=$(awk '/^URIs:/ && $2 !~ /security/ { print $2; exit }
                /^deb / && $2 !~ /security/ { print $2; exit }' <<<"$sources")
  [ -n "$mirror" ] || { echo "bare check: this machine's apt sources name no mirror; pass --mirror URL" >&2; exit 2; }
fi
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap on this machine"
  apt-get install -y -q debootstrap >/dev/null
fi

mkdir -p "$parent"
root=$(mktemp -d "$parent/tavrin-bare.XXXXXX")
mounts=()
cleanup() {
  local i pid
  # What still runs in the root (a wineserver, say) would keep its mounts busy.
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "$pid" 2>/dev/null || true
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -R "${mounts[$i]}" 2>/dev/null || umount -l "${mounts[$i]}" 2>/dev/null || true
  done
  # Only once nothing is mounted under it any more.
  if ! grep -qF " $root/" /proc/self/mounts; then rm -rf --one-file-system "$root"; else say "left $root: still mounted"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

SECONDS=0
say "making a minimal Debian 12 root in $root from $mirror"
debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" "$mirror" \
  >"$root.debootstrap.log" 2>&1 || {
  cat "$root.debootstrap.log" >&2
  rm -f "$root.debootstrap.log"
  echo "bare check: debootstrap failed" >&2
  exit 1
}
rm -f "$root.debootstrap.log"
# The machine's own package sources, so that the root sees the same archive.
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null &&
  rm -f "$root/etc/apt/sources.list" || true
say "root made in ${SECONDS} s"

bind() {  # SOURCE TARGET [OPTIONS]
  mkdir -p "$root$2"
  mount ${3:-} "$1" "$root$2"
  mounts+=("$root$2")
}
bind proc /proc "-t proc"
bind sysfs /sys "-t sysfs"
bind /dev /dev --rbind
# Unmounting the root's /dev must not reach this machine's.
mount --make-rslave "$root/dev"
bind tmpfs /dev/shm "-t tmpfs"
bind "$here" /mnt/tavrin --bind
mount -o remount,bind,ro "$root/mnt/tavrin"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

# in_root COMMAND: runs a shell command in the root as a fresh login would.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$1"
}
in_root "git clone -q /mnt/tavrin /root/tavrin" || { echo "bare check: git clone failed" >&2; exit 1; }
say "cloned $(git -C "$here" rev-parse --short HEAD) into the root; running on processors $cores"

status=0
# timed NAME: runs ./tavrin NAME in the clone on the chosen processors, its
# output in the root's /root/NAME.log; notes when the build began, so that the
# package installation before it is timed apart.
timed() {
  local name=$1 start=$SECONDS built='' result=0 line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$root/root/$name.log"
    [[ $line != "tavrin: "* ]] || say "  $line"
    if [ -z "$built" ] && [[ $line == "tavrin: building "* ]]; then built=$((SECONDS - start)); fi
  done < <(in_root "cd /root/tavrin && taskset -c $cores ./tavrin $name 2>&1; echo \"exit status \$?\"")
  result=$(tail -n 1 "$root/root/$name.log")
  local took=$((SECONDS - start))
  local note="${built:-?} s setting up, $((took - ${built:-0})) s building and running"
  if [ "$result" = "exit status 0" ]; then
    say "./tavrin $name passed in $((took / 60)) min $((took % 60)) s ($note)"
  else
    say "./tavrin $name FAILED ($result) after $((took / 60)) min $((took % 60)) s ($note); its last lines:"
    tail -n 40 "$root/root/$name.log" | sed 's/^/  | /'
    # The root goes; its log stays beside it.
    cp "$root/root/$name.log" "$root-$name.log"
    say "the whole output of ./tavrin $name is in $root-$name.log"
    status=1
  fi
}
timed demo
timed test
say "done in $((SECONDS / 60)) min $((SECONDS % 60)) s: $([ $status = 0 ] && echo passed || echo FAILED)"
exit $status
