#!/usr/bin/env bash
# The release package from end to end, as a user meets it: makes the zip from
# this x64 tree and the x86 tree beside it, unpacks it into a fresh Wine
# prefix of its own, runs install.cmd through the runtime's cmd, grabs frames
# through the registered filter with each installed bitness's tavrin-grab,
# runs uninstall.cmd and checks that the registrations are gone. A win64
# prefix stands for 64-bit Windows (both modules), a win32 one for 32-bit
# Windows (the x86 module alone). The scripts tell the two apart by the
# processor variables, which a stand-in script can set, and pause at the end
# when cmd was started for them alone, as by a double-click: Wine's cmd has
# no %cmdcmdline% of its own, so the test hands it the one a double-click has.
# Usage: package_test.sh SOURCE_DIR X64_TREE X86_TREE WORK_DIR win64|win32 DENIED_TOOL ELEVATED_TOOL
# (DENIED_TOOL: a 32-bit program that fails as a tool that needs
# administrator rights does without them; ELEVATED_TOOL: one that passes as
# such a tool, and takes a mapped drive away as elevation does.)
set -euo pipefail
source_dir=$1 build=$2 peer=$3 work=$4 winearch=$5 denied_tool=$6 elevated_tool=$7
test_name="package test"
. "$source_dir/tests/package/packagesteps.sh"
tavrin_require unzip llvm-objdump llvm-nm python3
[ -f "$denied_tool" ] || fail "$denied_tool is missing; build the x86 tree first"
[ -f "$elevated_tool" ] || fail "$elevated_tool is missing; build the x86 tree first"

declare -A bits=([x86]=32 [x64]=64) other=([x86]=x64 [x64]=x86)
case $winearch in
  win64) archs=(x86 x64) ;;
  win32) archs=(x86) ;;
  *) fail "no such Windows: $winearch" ;;
esac

tavrin_use_own_prefix "$work" "$winearch"
rm -rf "$work/package" "$work"/frames-*
tavrin_start_fresh_prefix "$work"

made=$("$source_dir/scripts/package.sh" "$peer" "$build" "$work/package") ||
  fail "scripts/package.sh could not make the package"
zip_file=$(printf '%s\n' "$made" | grep '\.zip$') || fail "scripts/package.sh named no zip: $made"
[ "$(basename "$zip_file")" = "Tavrin-$(cat "$build/version").zip" ] ||
  fail "the package is named $(basename "$zip_file"), not after the version"

install_dir="$WINEPREFIX/drive_c/Program Files/Tavrin"
windows_dir='C:\Program Files\Tavrin'

# test_script NAME LINE...: C:\package-test\NAME.cmd, a stand-in that sets
# the scene for one of the package's scripts and goes on in it (its last
# line names the script without call: Wine's call loses a batch's exit code).
test_script() {
  local name=$1
  shift
  mkdir -p "$WINEPREFIX/drive_c/package-test"
  printf '%s\r\n' '@echo off' "$@" >"$WINEPREFIX/drive_c/package-test/$name.cmd"
}
# double_click SCRIPT: cmd's command line when a double-click starts SCRIPT
double_click() { printf 'C:\\windows\\system32\\cmd.exe /c ""%s\\%s" "' "$windows_dir" "$1"; }
pause_prompt=': press a key to close this window'
mkdir -p "$install_dir"
unzip -q "$zip_file" -d "$install_dir"
for file in install.cmd uninstall.cmd README.txt sdk/include/tavrinconsumer.h \
    sdk/lib/cmake/TavrinConsumer/TavrinConsumerConfig.cmake \
    sdk/lib/cmake/TavrinConsumer/TavrinConsumerConfigVersion.cmake \
    sdk/examples/minimal-consumer/CMakeLists.txt sdk/examples/second-process-reader/CMakeLists.txt \
    sdk/examples/csharp/TavrinConsumer.cs sdk/examples/python/tavrin_consumer.py; do
  [ -f "$install_dir/$file" ] || fail "the package lacks $file"
done
for arch in x86 x64; do
  for file in Tavrin.ax tavrin-grab.exe tavrin-check.exe; do
    [ -f "$install_dir/$arch/$file" ] || fail "the package lacks $arch/$file"
  done
  # The consumer library of each bitness, in the sdk only.
  for file in TavrinConsumer.dll TavrinConsumer.dll.a TavrinConsumer.lib mingw-only/libTavrinConsumer.a; do
    [ -f "$install_dir/sdk/$arch/$file" ] || fail "the package lacks sdk/$arch/$file"
    [ ! -e "$install_dir/$arch/$(basename "$file")" ] || fail "the package has $arch/$(basename "$file") beside sdk/"
  done
  # The COFF import library is for the bitness's machine, and on x86 binds
  # the decorated names a C caller asks for.
  members=$(llvm-objdump -a "$install_dir/sdk/$arch/TavrinConsumer.lib")
  format=$(grep -m1 -o "file format .*" <<<"$members")
  [ "$format" = "file format $([ $arch = x86 ] && echo coff-i386 || echo coff-x86-64)" ] ||
    fail "sdk/$arch/TavrinConsumer.lib is of $format"
done
# The Python example, where the zip puts it, loads the DLL of either
# bitness from the zip's sdk/ by its full path.
python3 "$source_dir/tests/examples/python_dll_test.py" --package "$install_dir" ||
  fail "the package's Python example does not find its TavrinConsumer.dll"
symbols=$(llvm-nm "$install_dir/sdk/x86/TavrinConsumer.lib")
grep -q " T _TavrinWaitFrame@16$" <<<"$symbols" ||
  fail "sdk/x86/TavrinConsumer.lib does not define _TavrinWaitFrame@16"
# The documentation, each Markdown file named in README.txt.
for file in "$source_dir"/docs/*.md "$source_dir"/docs/*.png; do
  [ -f "$install_dir/docs/${file##*/}" ] || fail "the package lacks docs/${file##*/}"
done
for file in "$source_dir"/docs/*.md; do
  grep -qF "docs\\${file##*/}" "$install_dir/README.txt" || fail "README.txt does not name docs\\${file##*/}"
done

# Not elevated: where the elevation probe (fltmc, found first on the PATH)
# is denied, install.cmd refuses clearly and registers nothing. From a
# console (to Wine's cmd every start is one: it has no %cmdcmdline%) it does
# not pause.
mkdir -p "$WINEPREFIX/drive_c/denied"
cp "$denied_tool" "$WINEPREFIX/drive_c/denied/fltmc.exe"
WINEPATH='C:\denied' tavrin_wine_step "$step_limit" "install.cmd, not elevated" cmd /c "$windows_dir\\install.cmd"
[ "$status" = 2 ] || fail "install.cmd exited with $status when not elevated, not 2"
tavrin_expect_output "install.cmd, not elevated" 'install.cmd: administrator rights are needed'
tavrin_expect_no_output "install.cmd, not elevated" "$pause_prompt"
! tavrin_class_registered 32 || fail "install.cmd registered the filter although it was not elevated"

# A processor that the variables make neither 32- nor 64-bit Windows of, and
# an unknown option: refused before anything is registered.
test_script unknown-windows 'set PROCESSOR_ARCHITECTURE=IA64' 'set PROCESSOR_ARCHITEW6432=' \
  "\"$windows_dir\\install.cmd\" /quiet"
tavrin_wine_step "$step_limit" "install.cmd, unknown Windows" cmd /c 'C:\package-test\unknown-windows.cmd'
[ "$status" = 3 ] || fail "install.cmd exited with $status on an unknown processor, not 3"
tavrin_expect_output "install.cmd, unknown Windows" \
  'install.cmd: cannot tell whether this Windows is 32- or 64-bit: PROCESSOR_ARCHITECTURE is "IA64"'
tavrin_wine_step "$step_limit" "install.cmd /bogus" cmd /c "$windows_dir\\install.cmd" /bogus
[ "$status" = 3 ] || fail "install.cmd exited with $status on an unknown option, not 3"
tavrin_expect_output "install.cmd /bogus" 'install.cmd: unknown option /bogus'
! tavrin_class_registered 32 || fail "install.cmd registered the filter although it refused to run"

if [ "$winearch" = win32 ]; then
  # A SysWOW64\regsvr32.exe that something left behind does not make 32-bit
  # Windows 64-bit: the processor variables decide.
  mkdir -p "$WINEPREFIX/drive_c/windows/syswow64"
  cp "$WINEPREFIX/drive_c/windows/system32/regsvr32.exe" "$WINEPREFIX/drive_c/windows/syswow64/"
fi
# Started as by a double-click, in the runtime's cmd, which is a 32-bit one:
# the result stays on the screen until a key is pressed. On 64-bit Windows
# that cmd reaches the 64-bit regsvr32 as Sysnative.
cmdcmdline=$(double_click install.cmd) tavrin_wine_step "$step_limit" install.cmd cmd /c "$windows_dir\\install.cmd"
[ "$status" = 0 ] || fail "install.cmd exited with $status"
if [ "$winearch" = win64 ]; then
  tavrin_expect_output install.cmd 'registered x86\Tavrin.ax for 32-bit programs (C:\windows\SysWOW64\regsvr32.exe)'
  tavrin_expect_output install.cmd 'registered x64\Tavrin.ax for 64-bit programs (C:\windows\Sysnative\regsvr32.exe)'
else
  tavrin_expect_output install.cmd 'registered x86\Tavrin.ax for 32-bit programs (C:\windows\System32\regsvr32.exe)'
  tavrin_expect_output install.cmd 'skipped x64\Tavrin.ax: this is 32-bit Windows'
fi
tavrin_expect_output install.cmd "install.cmd$pause_prompt"

# What each tavrin-check says about the other bitness, installed and not.
other_line() {  # ARCH installed|removed
  if [ "$winearch" = win32 ]; then
    echo "note  other bitness (x64): 32-bit Windows"
  elif [ "$2" = installed ]; then
    echo "ok    other bitness (${other[$1]}): registered in"
  else
    echo "note  other bitness (${other[$1]}): not registered in"
  fi
}

for arch in "${archs[@]}"; do
  tavrin_wine_step "$step_limit" "$arch tavrin-check" "$windows_dir\\$arch\\tavrin-check.exe"
  [ "$status" = 0 ] || fail "the $arch tavrin-check found the installed registration wrong"
  tavrin_expect_output "the $arch tavrin-check" "module file: $windows_dir\\$arch\\Tavrin.ax exists"
  tavrin_expect_output "the $arch tavrin-check" "$(other_line $arch installed)"

  tavrin_grab_frames $arch "$windows_dir"
done
if [ "$winearch" = win64 ]; then
  # The same source frames through either module give the same pictures.
  for n in 1 2 3; do
    cmp -s "$work/frames-x86/frame-000$n.png" "$work/frames-x64/frame-000$n.png" ||
      fail "frame $n through the x86 and the x64 module differ"
  done
fi

# Started as by a double-click but with /quiet, as a script would: no pause.
# On 64-bit Windows in a 64-bit cmd, which has the 64-bit regsvr32 in System32.
if [ "$winearch" = win64 ]; then
  test_script uninstall-64 "\"$windows_dir\\uninstall.cmd\" /quiet"
  cmdcmdline=$(double_click uninstall.cmd) tavrin_wine_step "$step_limit" uninstall.cmd \
    cmd /c 'C:\windows\Sysnative\cmd.exe /c C:\package-test\uninstall-64.cmd'
else
  cmdcmdline=$(double_click uninstall.cmd) tavrin_wine_step "$step_limit" uninstall.cmd \
    cmd /c "$windows_dir\\uninstall.cmd" /quiet
fi
[ "$status" = 0 ] || fail "uninstall.cmd exited with $status"
for arch in "${archs[@]}"; do
  tavrin_expect_output uninstall.cmd "unregistered $arch\\Tavrin.ax for ${bits[$arch]}-bit programs"
done
[ "$winearch" = win32 ] ||
  tavrin_expect_output uninstall.cmd 'unregistered x64\Tavrin.ax for 64-bit programs (C:\windows\System32\regsvr32.exe)'
tavrin_expect_no_output uninstall.cmd "$pause_prompt"

for arch in "${archs[@]}"; do
  ! tavrin_class_registered "${bits[$arch]}" ||
    fail "the ${bits[$arch]}-bit view still has the class key after uninstall.cmd"
  tavrin_wine_step "$step_limit" "$arch tavrin-check" "$windows_dir\\$arch\\tavrin-check.exe"
  [ "$status" = 1 ] || fail "the $arch tavrin-check exited with $status after uninstall.cmd, not 1"
  tavrin_expect_output "the $arch tavrin-check" "FAIL  class registered"
  tavrin_expect_output "the $arch tavrin-check" "FAIL  filter mapper"
  tavrin_expect_output "the $arch tavrin-check" "FAIL  creation"
  tavrin_expect_output "the $arch tavrin-check" "$(other_line $arch removed)"
done

# The package on a network share, reached through a drive letter that the
# user keeps mapped (HKCU\Network, which Windows restores at logon, but does
# not give programs run as administrator): install.cmd registers by the
# share's own path, which every session reaches. Wine reaches a share
# \\SERVER\SHARE through dosdevices/unc/SERVER/SHARE. Wine 8 names a module
# loaded from a share UNC\SERVER\SHARE\..., without the leading backslashes,
# so the registration is checked for the share's path, and no filter is
# created through it here.
share_dir="$work/share"
rm -rf "$share_dir"
mkdir -p "$share_dir/Tavrin" "$WINEPREFIX/dosdevices/unc/tavrinsrv"
unzip -q "$zip_file" -d "$share_dir/Tavrin"
ln -sfn "$share_dir" "$WINEPREFIX/dosdevices/unc/tavrinsrv/share"
ln -sfn "$share_dir" "$WINEPREFIX/dosdevices/n:"
tavrin_wine_step "$step_limit" "the user's mapping" reg add 'HKCU\Network\N' /v RemotePath /t REG_SZ /d '\\tavrinsrv\share' /f
[ "$status" = 0 ] || fail "could not record the mapping of N: in HKCU\Network"
tavrin_wine_step "$step_limit" "install.cmd on N:" cmd /c 'N:\Tavrin\install.cmd' /quiet
[ "$status" = 0 ] || fail "install.cmd on a mapped drive exited with $status"
tavrin_expect_output "install.cmd on N:" 'install.cmd: N: is the network folder \\tavrinsrv\share; registering by its network path'
tavrin_wine_step "$step_limit" "the registered path" reg query "$class_key\InprocServer32" /ve /reg:32
grep -qF 'tavrinsrv\share\Tavrin\x86\Tavrin.ax' <<<"$output" ||
  fail "install.cmd on N: did not register x86\Tavrin.ax by the share's path"
! grep -qF 'N:\' <<<"$output" || fail "install.cmd on N: registered by the drive letter"
tavrin_wine_step "$step_limit" "uninstall.cmd on N:" cmd /c 'N:\Tavrin\uninstall.cmd' /quiet
[ "$status" = 0 ] || fail "uninstall.cmd on a mapped drive exited with $status"
tavrin_expect_output "uninstall.cmd on N:" 'uninstall.cmd: N: is the network folder \\tavrinsrv\share; unregistering by its network path'
for arch in "${archs[@]}"; do
  ! tavrin_class_registered "${bits[$arch]}" || fail "uninstall.cmd on N: left the ${bits[$arch]}-bit registration"
done
# Elevation takes N: away (the stand-in for fltmc does), and no mapping of
# the user's names its share: install.cmd says why it cannot go on, and how
# to, instead of calling every module missing.
tavrin_wine_step "$step_limit" "the user's mapping gone" reg delete 'HKCU\Network\N' /f
mkdir -p "$WINEPREFIX/drive_c/elevated"
cp "$elevated_tool" "$WINEPREFIX/drive_c/elevated/fltmc.exe"
TAVRIN_LOST_DRIVE=N: TAVRIN_LOST_DRIVE_LINK="$WINEPREFIX/dosdevices/n:" WINEPATH='C:\elevated' \
  tavrin_wine_step "$step_limit" "install.cmd, N: lost" cmd /c 'N:\Tavrin\install.cmd' /quiet
[ "$status" = 4 ] || fail "install.cmd exited with $status when its drive was lost, not 4"
tavrin_expect_output "install.cmd, N: lost" 'install.cmd: cannot reach its own folder N:\Tavrin\: a program run as administrator does not see the network drives that the user mapped'
tavrin_expect_output "install.cmd, N: lost" "install.cmd: run it by the folder's network path"
tavrin_expect_no_output "install.cmd, N: lost" 'is missing'
for arch in "${archs[@]}"; do
  ! tavrin_class_registered "${bits[$arch]}" || fail "install.cmd registered ${bits[$arch]}-bit programs' module from a lost drive"
done
rm -rf "$share_dir"

# Passed: the prefix goes, its server stopped first.
tavrin_pass_and_remove_prefix "package test"
