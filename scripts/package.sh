#!/usr/bin/env bash
# Makes the release packages from an x86 and an x64 build tree: one zip,
# Tavrin-VERSION.zip in OUT_DIR, with x86/ and x64/ holding each bitness's
# module and programs, sdk/ the consumer library for programs of either
# bitness (see sdk_files below), docs/ the documentation, and install.cmd,
# uninstall.cmd and README.txt at the top; and beside it the Windows
# Installer packages of the same files, Tavrin-VERSION-x64.msi for 64-bit
# Windows and Tavrin-VERSION-x86.msi for 32-bit Windows (package-msi.py).
# Usage: scripts/package.sh X86_TREE X64_TREE OUT_DIR
# (prints the zip's path, then the two packages')
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
  -h|--help)
    echo "usage: $0 X86_TREE X64_TREE OUT_DIR"
    echo "Makes the release zip and the Windows Installer packages from the two build trees in OUT_DIR and prints their paths."
    exit 0
    ;;
esac
[ $# = 3 ] || { echo "usage: $0 X86_TREE X64_TREE OUT_DIR" >&2; exit 2; }
declare -A tree=([x86]=$1 [x64]=$2)
out=$3

# What the package holds. Each bitness's folder gets these files of its build
# tree, under their own names:
built_files=(
  server/Tavrin.ax
  tools/grab/tavrin-grab.exe
  tools/check/tavrin-check.exe
)
# sdk/x86/ and sdk/x64/ get these files of each build tree, as
# "FILE:FOLDER/" (FOLDER in the bitness's folder) or "FILE" (there itself):
# the DLL, its import libraries for MinGW (.dll.a) and for MSVC (.lib), and
# the static archive, which only MinGW links.
sdk_built_files=(
  consumer/TavrinConsumer.dll
  consumer/TavrinConsumer.dll.a
  consumer/TavrinConsumer.lib
  consumer/libTavrinConsumer.a:mingw-only/
)
# and the rest of sdk/ these files, as "SOURCE:DESTINATION/" with SOURCE in
# the source tree, or in the x64 build tree when it starts with "build:":
sdk_files=(
  consumer/include/tavrinconsumer.h:include/
  consumer/cmake/TavrinConsumerConfig.cmake:lib/cmake/TavrinConsumer/
  build:consumer/TavrinConsumerConfigVersion.cmake:lib/cmake/TavrinConsumer/
  examples/common/examplegraph.h:examples/common/
  examples/common/examplegraph.c:examples/common/
  examples/minimal-consumer/CMakeLists.txt:examples/minimal-consumer/
  examples/minimal-consumer/minimal-consumer.c:examples/minimal-consumer/
  examples/second-process-reader/CMakeLists.txt:examples/second-process-reader/
  examples/second-process-reader/second-process-reader.c:examples/second-process-reader/
  examples/csharp/TavrinConsumer.cs:examples/csharp/
  examples/python/tavrin_consumer.py:examples/python/
)
# docs/ gets the documentation of the source tree (Markdown, with its figures):
doc_files=("$here"/docs/*.md "$here"/docs/*.png)
# and the top of the package these files of the source tree (Windows line
# ends):
top_files=(
  scripts/release/install.cmd
  scripts/release/uninstall.cmd
  scripts/release/README.txt
)

# The path of a list entry's source, and its destination folder.
entry_source() {  # ENTRY BUILD_TREE
  local source=${1%:*}
  case $source in
    build:*) echo "$2/${source#build:}" ;;
    *) echo "$here/$source" ;;
  esac
}
entry_folder() { case $1 in *:*) echo "${1##*:}" ;; *) echo "" ;; esac; }

version=
for arch in x86 x64; do
  build=${tree[$arch]}
  [ -f "$build/version" ] || { echo "package: $build is no configured build tree (no version file)" >&2; exit 1; }
  [ "$(cat "$build/winearch")" = "$([ $arch = x86 ] && echo win32 || echo win64)" ] ||
    { echo "package: $build is no $arch build tree" >&2; exit 1; }
  tree_version=$(cat "$build/version")
  [ -z "$version" ] || [ "$version" = "$tree_version" ] ||
    { echo "package: the trees differ in version ($version and $tree_version); build both from one source" >&2; exit 1; }
  version=$tree_version
  for file in "${built_files[@]}" "${sdk_built_files[@]%:*}"; do
    [ -f "$build/$file" ] || { echo "package: $build/$file is missing; build the $arch tree first" >&2; exit 1; }
  done
done

name=Tavrin-$version
mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d "$out/.package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
for arch in x86 x64; do
  mkdir "$stage/$arch"
  for file in "${built_files[@]}"; do cp "${tree[$arch]}/$file" "$stage/$arch/"; done
  for entry in "${sdk_built_files[@]}"; do
    folder=$stage/sdk/$arch/$(entry_folder "$entry")
    mkdir -p "$folder"
    cp "${tree[$arch]}/${entry%:*}" "$folder"
  done
done
for entry in "${sdk_files[@]}"; do
  source=$(entry_source "$entry" "${tree[x64]}")
  [ -f "$source" ] || { echo "package: $source is missing" >&2; exit 1; }
  mkdir -p "$stage/sdk/$(entry_folder "$entry")"
  cp "$source" "$stage/sdk/$(entry_folder "$entry")"
done
mkdir "$stage/docs"
cp "${doc_files[@]}" "$stage/docs/"
for file in "${top_files[@]}"; do
  sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' "$here/$file" >"$stage/$(basename "$file")"
done

zip_file=$out/$name.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X -r "$zip_file" .)
echo "$zip_file"
for arch in x64 x86; do
  "$here/scripts/package-msi.py" "$stage" $arch "$version" "$out/$name-$arch.msi"
done
