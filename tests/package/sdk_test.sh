#!/usr/bin/env bash
# The package's sdk/ as a user outside this tree takes it: makes the zip from
# this x64 tree and the x86 tree beside it, unpacks it, and for each bitness
# builds the examples in sdk/examples with CMake and the MinGW toolchain
# against the unpacked sdk (find_package(TavrinConsumer CONFIG)), links the
# minimal consumer once more with lld against the COFF import library
# TavrinConsumer.lib and once with CMake against TavrinConsumer::Static, and
# runs every result under Wine on an AVI file with the package's module, in
# the prefix of the Wine tree WINE_TREE.
# Usage: sdk_test.sh SOURCE_DIR X64_TREE X86_TREE WORK_DIR AVI_FILE WINE_TREE
set -euo pipefail
source_dir=$1 build=$2 peer=$3 work=$4 avi=$5 wine_tree=$6
test_name="sdk test"
. "$source_dir/tests/package/packagesteps.sh"
tavrin_require cmake unzip ld.lld cc i686-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc-posix
[ -f "$avi" ] || fail "$avi is missing; build this tree first"

rm -rf "$work"
mkdir -p "$work"
zip_file=$("$source_dir/scripts/package.sh" "$peer" "$build" "$work/package" | grep '\.zip$') ||
  fail "scripts/package.sh could not make the package"
unpacked=$work/unpacked
unzip -q "$zip_file" -d "$unpacked"
sdk=$unpacked/sdk

declare -A triple=([x86]=i686-w64-mingw32 [x64]=x86_64-w64-mingw32)
declare -A machine=([x86]=i386pe [x64]=i386pep)

# run_example WHAT FOLDER PROGRAM EXPECT ARCH: runs a built example next to
# the DLL it needs (none for a static link), with the package's module.
run_example() {
  local what=$1 folder=$2 program=$3 expect=$4 arch=$5 status=0 output
  output=$(cd "$folder" && timeout -k 10 "$step_limit" "$source_dir/scripts/wine-run.sh" "$wine_tree" \
    "./$program" --module "$unpacked/$arch/Tavrin.ax" "$avi" 2>&1 </dev/null) || status=$?
  printf '%s\n' "$output" | sed "s/^/  [$what] /"
  [ "$status" != 124 ] && [ "$status" != 137 ] || fail "$what did not finish within $step_limit s"
  [ "$status" = 0 ] || fail "$what exited with $status"
  grep -qF -- "$expect" <<<"$output" || fail "$what did not say \"$expect\""
}

# configure WHAT SOURCE BINARY ARCH [CMAKE ARGS...]
configure() {
  local what=$1 source=$2 binary=$3 arch=$4
  shift 4
  cmake -S "$source" -B "$binary" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/${triple[$arch]}.cmake" \
    -DCMAKE_PREFIX_PATH="$sdk" "$@" >"$binary.log" 2>&1 ||
    fail "$what did not configure against the unpacked sdk: $(cat "$binary.log")"
  cmake --build "$binary" >>"$binary.log" 2>&1 || fail "$what did not build: $(cat "$binary.log")"
}

for arch in x86 x64; do
  # CMake: find_package and TavrinConsumer::TavrinConsumer, the DLL copied
  # next to the program by the example's own build.
  configure "the $arch minimal-consumer" "$sdk/examples/minimal-consumer" "$work/cmake-minimal-$arch" $arch
  run_example "$arch minimal-consumer, CMake" "$work/cmake-minimal-$arch" minimal-consumer.exe \
    "read 5 frames of 128x96" $arch
  configure "the $arch second-process-reader" "$sdk/examples/second-process-reader" \
    "$work/cmake-reader-$arch" $arch
  run_example "$arch second-process-reader, CMake" "$work/cmake-reader-$arch" second-process-reader.exe \
    "reader: read 5 frames of channel" $arch

  # lld in its MinGW mode against the COFF import library, with the MinGW
  # runtime's start-up objects and libraries: on x86 the objects ask for the
  # decorated __imp__Name@N, which the library binds to the plain export.
  cc=${triple[$arch]}-gcc-posix
  lld_dir=$work/lld-$arch
  mkdir -p "$lld_dir"
  for source in minimal-consumer/minimal-consumer.c common/examplegraph.c; do
    "$cc" -c -I"$sdk/include" -I"$sdk/examples/common" "$sdk/examples/$source" \
      -o "$lld_dir/$(basename "$source" .c).o" || fail "$cc could not compile $source"
  done
  crt2=$("$cc" -print-file-name=crt2.o)
  ld.lld -m "${machine[$arch]}" -Bdynamic -o "$lld_dir/minimal-consumer.exe" \
    "$crt2" "$("$cc" -print-file-name=crtbegin.o)" \
    -L"$(dirname "$("$cc" -print-libgcc-file-name)")" -L"$(dirname "$crt2")" \
    "$lld_dir/minimal-consumer.o" "$lld_dir/examplegraph.o" "$sdk/$arch/TavrinConsumer.lib" \
    -lstrmiids -lole32 -lshell32 -lmingw32 -lgcc -lgcc_eh -lmoldname -lmingwex -lmsvcrt \
    -lkernel32 -ladvapi32 -luser32 "$("$cc" -print-file-name=crtend.o)" ||
    fail "ld.lld could not link the $arch minimal-consumer against TavrinConsumer.lib"
  cp "$sdk/$arch/TavrinConsumer.dll" "$lld_dir/"
  run_example "$arch minimal-consumer, lld and TavrinConsumer.lib" "$lld_dir" minimal-consumer.exe \
    "read 5 frames of 128x96" $arch

  # TavrinConsumer::Static: the archive, with the C++ runtime linked in.
  static_source=$work/static-source
  mkdir -p "$static_source"
  cat >"$static_source/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(static-consumer C CXX)
find_package(TavrinConsumer CONFIG REQUIRED)
set(examples "$sdk/examples")
add_executable(static-consumer \${examples}/minimal-consumer/minimal-consumer.c
                               \${examples}/common/examplegraph.c)
target_include_directories(static-consumer PRIVATE \${examples}/common)
target_link_libraries(static-consumer PRIVATE TavrinConsumer::Static strmiids ole32 shell32)
target_link_options(static-consumer PRIVATE -static)
CMAKE
  configure "the $arch static consumer" "$static_source" "$work/cmake-static-$arch" $arch
  headers=$("${triple[$arch]}-objdump" -p "$work/cmake-static-$arch/static-consumer.exe")
  ! grep -q "DLL Name: TavrinConsumer" <<<"$headers" ||
    fail "the $arch program linked with TavrinConsumer::Static imports TavrinConsumer.dll"
  run_example "$arch minimal-consumer, TavrinConsumer::Static" "$work/cmake-static-$arch" \
    static-consumer.exe "read 5 frames of 128x96" $arch
done

# A compiler that is neither MSVC nor MinGW: the config says so.
mkdir -p "$work/host"
if cmake -S "$sdk/examples/minimal-consumer" -B "$work/host" -DCMAKE_PREFIX_PATH="$sdk" \
    >"$work/host.log" 2>&1; then
  fail "the sdk's config accepted the host compiler"
fi
# (CMake wraps the message's lines.)
refusal=$(tr -s ' \n' '  ' <"$work/host.log")
grep -qE "the SDK has import libraries for MSVC .* this compiler \(.*\) is neither" <<<"$refusal" ||
  fail "the sdk's config refused the host compiler without saying why: $(cat "$work/host.log")"

rm -rf "$work"
echo "sdk test: passed"
