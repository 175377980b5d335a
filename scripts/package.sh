#!/usr/bin/env bash
# Makes the release package from an x86 and an x64 build tree: one zip,
# Tavrin-VERSION.zip in OUT_DIR, with x86/ and x64/ holding each bitness's
# binaries and consumer libraries, include/ the consumer library's header,
# docs/ the documentation, and install.cmd, uninstall.cmd and README.txt at the
# top.
# Usage: scripts/package.sh X86_TREE X64_TREE OUT_DIR   (prints the zip's path)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
[ $# = 3 ] || { echo "usage: $0 X86_TREE X64_TREE OUT_DIR" >&2; exit 2; }
declare -A tree=([x86]=$1 [x64]=$2)
out=$3

# What the package holds. Each bitness's folder gets these files of its build
# tree, under their own names:
built_files=(
  server/Tavrin.ax
  tools/grab/tavrin-grab.exe
  tools/check/tavrin-check.exe
  consumer/TavrinConsumer.dll
  consumer/TavrinConsumer.dll.a
  consumer/libTavrinConsumer.a
)
# include/ gets these files of the source tree, as they are:
include_files=(
  consumer/include/tavrinconsumer.h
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
  for file in "${built_files[@]}"; do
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
done
mkdir "$stage/include"
for file in "${include_files[@]}"; do cp "$here/$file" "$stage/include/"; done
mkdir "$stage/docs"
cp "${doc_files[@]}" "$stage/docs/"
for file in "${top_files[@]}"; do
  sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' "$here/$file" >"$stage/$(basename "$file")"
done

zip_file=$out/$name.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X -r "$zip_file" .)
echo "$zip_file"
