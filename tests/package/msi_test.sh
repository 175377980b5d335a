#!/usr/bin/env bash
# The Windows Installer packages from end to end, as an administrator meets
# them: makes the packages from this x64 tree and the x86 tree beside it and
# runs Windows Installer (Wine's msiexec) on them in a fresh prefix of their
# own: the x64 package in a win64 prefix (64-bit Windows, both modules), the
# x86 package in a win32 one (32-bit Windows). In order: the package's tables
# (its custom actions' types and places, the older product's removal inside
# the script, the components of the package's platform); the other
# platform's package is refused and changes nothing; a package with a broken
# module fails and leaves nothing; a registration of another copy is refused
# and stays; an install without the filter is refused; an install without
# the SDK; an install of an older package, the upgrade over it refused beside
# another copy's registration and then done, after which tavrin-check is ok
# and tavrin-grab grabs through the registered class in each bitness, and
# the registration is the one regsvr32 makes; a repair of a deleted module
# and key; the filter's removal alone refused; an uninstall that leaves no
# file and no key; the upgrade of an older package installed elsewhere; a
# lower version refused; a repair and an uninstall that leave another copy's
# registration over the package's alone; and a failed uninstall that leaves
# the registration.
# Usage: msi_test.sh SOURCE_DIR X64_TREE X86_TREE WORK_DIR win64|win32
set -euo pipefail
source_dir=$1 build=$2 peer=$3 work=$4 winearch=$5
test_name="msi test"
. "$source_dir/tests/package/packagesteps.sh"
tavrin_require unzip wixl msibuild msiinfo

declare -A bits=([x86]=32 [x64]=64)
case $winearch in
  win64) package_arch=x64 other_arch=x86 archs=(x86 x64) ;;
  win32) package_arch=x86 other_arch=x64 archs=(x86) ;;
  *) fail "no such Windows: $winearch" ;;
esac
upgrade_code='{EE3298C3-59C8-4D15-AE05-945DAFEDB732}'
mapper_key='HKCR\CLSID\{083863F1-70DE-11D0-BD40-00A0C911CE86}\Instance\{6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64}'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

tavrin_use_own_prefix "$work" "$winearch"
rm -rf "$work/package" "$work/older" "$work/broken"
tavrin_start_fresh_prefix "$work"

version=$(cat "$build/version")
made=$("$source_dir/scripts/package.sh" "$peer" "$build" "$work/package") ||
  fail "scripts/package.sh could not make the packages"
for arch in x64 x86; do
  grep -qx "$work/package/Tavrin-$version-$arch.msi" <<<"$made" ||
    fail "scripts/package.sh did not name Tavrin-$version-$arch.msi: $made"
done
package=$work/package/Tavrin-$version-$package_arch.msi

# table_value MSI TABLE KEY: the second column of the row KEY.
table_value() {
  msiinfo export "$1" "$2" | tr -d '\r' | awk -F '\t' -v key="$3" '$1 == key { print $2 }'
}
for arch in x64 x86; do
  msi=$work/package/Tavrin-$version-$arch.msi
  [ "$(table_value "$msi" Property ProductVersion)" = "$version" ] ||
    fail "the $arch package's ProductVersion is not $version"
  [ "$(table_value "$msi" Property UpgradeCode)" = "$upgrade_code" ] ||
    fail "the $arch package's UpgradeCode is not $upgrade_code"
  upgrades=$(msiinfo export "$msi" Upgrade | tr -d '\r')
  grep -q "^$upgrade_code"$'\t' <<<"$upgrades" ||
    fail "the $arch package's Upgrade table does not name $upgrade_code"
  # The refusal without administrator rights, which Wine cannot show (its
  # user has them, always): Windows Installer's launch condition.
  [ -n "$(table_value "$msi" LaunchCondition Privileged)" ] ||
    fail "the $arch package has no launch condition on administrator rights"
done
# Every custom action's type: deferred (in the script) as the system, and
# the rollback ones with the rollback bit and their exit code ignored; each
# rollback action before the action it undoes, all of them inside the
# script, the unregistrations before the files go, the rest after they come;
# the error actions, which end an installation before anything changes,
# after the costing that sets the features' states and before the script.
declare -A action_types=([Set]=51 [RefuseRegistered]=19 [RefuseWithoutFilter]=19 [Probe]=3122 [Register]=3122
                         [Unregister]=3122 [RollbackRegister]=3442 [RollbackToOlder]=3442 [RollbackUnregister]=3442)
for arch in x64 x86; do
  msi=$work/package/Tavrin-$version-$arch.msi
  actions=$(msiinfo export "$msi" CustomAction | tr -d '\r' | tail -n +4)
  sequence=$(msiinfo export "$msi" InstallExecuteSequence | tr -d '\r' | tail -n +4)
  problems=$(awk -F '\t' -v types="$(for kind in "${!action_types[@]}"; do printf '%s=%s ' "$kind" "${action_types[$kind]}"; done)" '
    BEGIN { n = split(types, pairs, " "); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); want[kv[1]] = kv[2] } }
    FNR == NR { kind = $1; sub(/(OWN|REGSVR)?(32|64)$/, "", kind); type[$1] = $2
                if (!(kind in want)) print $1 ": no such kind of action"
                else if ($2 != want[kind]) print $1 ": type " $2 ", not " want[kind]
                next }
    { place[$1] = $3 }
    END {
      for (a in type) {
        if (type[a] != 3122 && type[a] != 3442) continue
        if (place[a] <= place["InstallInitialize"] || place[a] >= place["InstallFinalize"]) print a ": outside the script"
        if (a ~ /^(Rollback)?Unregister/ && place[a] >= place["RemoveFiles"]) print a ": after RemoveFiles"
        if (a !~ /Unregister/ && place[a] <= place["InstallFiles"]) print a ": before InstallFiles"
        if (a ~ /^Rollback/) {
          undone = a; sub(/^Rollback(ToOlder)?/, "", undone); if (a ~ /^RollbackToOlder/) undone = "Register" undone
          if (!(undone in place) || place[a] >= place[undone]) print a ": not before " undone
        }
        if (a ~ /^Probe/) for (b in type) if (b ~ /^Register/ && place[a] >= place[b]) print a ": not before " b
      }
      for (a in type) {
        if (type[a] == 19 && (place[a] <= place["CostFinalize"] || place[a] >= place["InstallInitialize"]))
          print a ": not between CostFinalize and InstallInitialize"
      }
    }' <(printf '%s\n' "$actions") <(printf '%s\n' "$sequence"))
  [ -z "$problems" ] || fail "the $arch package's custom actions are wrong:"$'\n'"$problems"
  # The older product's removal comes right after InstallInitialize, in the
  # same script as the installation, so that a failed upgrade rolls back to
  # it; before InstallInitialize it would be gone for good.
  problems=$(awk -F '\t' '
    { place[$1] = $3 }
    END {
      first = place["InstallInitialize"]; removal = place["RemoveExistingProducts"]
      if (removal <= first) print "RemoveExistingProducts at " removal ", not after InstallInitialize at " first
      for (a in place) if (place[a] > first && place[a] < removal) print a " between InstallInitialize and RemoveExistingProducts"
    }' <<<"$sequence")
  [ -z "$problems" ] || fail "the $arch package's upgrade is sequenced wrong:"$'\n'"$problems"
  # ICE80: a component in a folder under ProgramFiles64Folder is a 64-bit one
  # (attribute 256), one under ProgramFilesFolder is not; every folder of
  # the package is under the one of its platform.
  platform_folder=$([ $arch = x64 ] && echo ProgramFiles64Folder || echo ProgramFilesFolder)
  problems=$(awk -F '\t' -v platform="$platform_folder" '
    FNR == NR { parent[$1] = $2; next }
    {
      root = $3
      while (root != "" && root != "ProgramFiles64Folder" && root != "ProgramFilesFolder") root = parent[root]
      wide = int($4 / 256) % 2
      if (root != platform) print $1 ": in " $3 ", not under " platform
      else if (wide != (root == "ProgramFiles64Folder")) print $1 ": attributes " $4 " under " root
    }' <(msiinfo export "$msi" Directory | tr -d '\r' | tail -n +4) \
       <(msiinfo export "$msi" Component | tr -d '\r' | tail -n +4))
  [ -z "$problems" ] || fail "the $arch package's components are not of its platform (ICE80):"$'\n'"$problems"
done
summary=$(msiinfo suminfo "$package")
grep -qx "Template: $([ $package_arch = x64 ] && echo x64 || echo Intel);1033" <<<"$summary" ||
  fail "the $package_arch package is not for the $package_arch platform"
product_code=$(table_value "$package" Property ProductCode)

install_dir="$WINEPREFIX/drive_c/Program Files/Tavrin"
windows_dir='C:\Program Files\Tavrin'
packages_dir=$WINEPREFIX/drive_c/packages
mkdir -p "$packages_dir"
cp "$work/package/Tavrin-$version-x64.msi" "$work/package/Tavrin-$version-x86.msi" "$packages_dir/"
windows_package() { echo "C:\\packages\\Tavrin-$version-$1.msi"; }

# msiexec WHAT EXPECTED_CODE ARGS...: Windows Installer's exit code; Wine
# hands Linux only its low 8 bits (1603 arrives as 67).
msiexec() {
  local what=$1 code=$2
  shift 2
  tavrin_wine_step "$step_limit" "$what" msiexec "$@" /qn
  [ "$status" = $((code % 256)) ] || fail "msiexec, $what, exited with $status, not $code ($((code % 256)))"
}

# The class key and the filter mapper's entry of both views, as reg shows them.
registration() {
  local view
  for view in "${archs[@]}"; do
    for key in "$class_key" "$mapper_key"; do
      tavrin_wine_quiet "$step_limit" "reg query" reg query "$key" /s "/reg:${bits[$view]}"
      printf '%s %s\n' "$view" "$status"
      printf '%s\n' "$output" | grep -v '^ALSA lib' | tr -d '\r'
    done
  done
}
# Products in Programs and Features named Tavrin, as "CODE VERSION" lines,
# from both views, so that an entry in the wrong one counts too.
listed_products() {
  local view
  for view in "${archs[@]}"; do
    tavrin_wine_quiet "$step_limit" "reg query $uninstall_key" reg query "$uninstall_key" /s "/reg:${bits[$view]}"
    printf '%s\n' "$output" | tr -d '\r' | awk '
      /^HKEY/ { code = $0; sub(/.*\\/, "", code); name = ""; shown = "" }
      $1 == "DisplayName" { name = $3 }
      $1 == "DisplayVersion" { shown = $3 }
      name == "Tavrin" && shown != "" { print code, shown; name = "" }'
  done | sort -u
}
expect_untouched() {  # WHAT: nothing of the package is on the machine
  [ ! -e "$install_dir" ] || fail "$1 left $install_dir"
  [ -z "$(listed_products)" ] || fail "$1 left Tavrin in Programs and Features: $(listed_products)"
  local arch
  for arch in "${archs[@]}"; do
    ! tavrin_class_registered "${bits[$arch]}" || fail "$1 left the class key in the ${bits[$arch]}-bit view"
  done
}
expect_working() {  # WHAT: both bitnesses' tools are ok with the installed registration
  local arch
  for arch in "${archs[@]}"; do
    tavrin_wine_step "$step_limit" "$arch tavrin-check" "$windows_dir\\$arch\\tavrin-check.exe"
    [ "$status" = 0 ] || fail "after $1 the $arch tavrin-check found the registration wrong"
    tavrin_expect_output "the $arch tavrin-check" "module file: $windows_dir\\$arch\\Tavrin.ax exists"
    tavrin_grab_frames $arch "$windows_dir"
  done
}

# The other platform's package: Windows Installer refuses it. On 32-bit
# Windows the x64 package is of an unsupported platform (1633); on 64-bit
# Windows the x86 package's launch condition refuses it (1603).
msiexec "the $other_arch package" $([ $winearch = win32 ] && echo 1633 || echo 1603) \
  /i "$(windows_package $other_arch)"
expect_untouched "the $other_arch package"

# A failure after the files are laid: this version made of a stage whose x86
# module is random bytes, which no regsvr32 can load. The installation
# fails (Windows says 1603, Wine 8 1627) and leaves no file, no entry and
# no key of either view.
unzip -q "$(printf '%s\n' "$made" | grep '\.zip$')" -d "$work/broken"
head -c 65536 /dev/urandom >"$work/broken/x86/Tavrin.ax"
"$source_dir/scripts/package-msi.py" "$work/broken" $package_arch "$version" "$packages_dir/Tavrin-broken.msi" \
  >/dev/null || fail "package-msi.py could not make the package of the broken stage"
before=$(registration)
msiexec "the package whose x86 module is broken" 1627 /i 'C:\packages\Tavrin-broken.msi'
expect_untouched "the failed installation"
[ "$(registration)" = "$before" ] || fail "the failed installation left a registration:"$'\n'"$(registration)"

# A registration of another copy is the user's: the install refuses to go
# over it, and it stays as it was.
other_dir='C:\other-copy'
mkdir -p "$WINEPREFIX/drive_c/other-copy"
for arch in "${archs[@]}"; do
  mkdir -p "$WINEPREFIX/drive_c/other-copy/$arch"
  cp "$( [ $arch = x86 ] && echo "$peer" || echo "$build")/server/Tavrin.ax" "$WINEPREFIX/drive_c/other-copy/$arch/"
done
regsvr32_of() {  # ARCH: the regsvr32 of that bitness
  [ "$winearch" = win64 ] && [ "$1" = x86 ] && echo 'C:\windows\syswow64\regsvr32.exe' ||
    echo 'C:\windows\system32\regsvr32.exe'
}
regsvr32_each() {  # FOLDER WHOSE [/u]: regsvr32 on each module in FOLDER
  local folder=$1 whose=$2 arch
  shift 2
  for arch in "${archs[@]}"; do
    tavrin_wine_step "$step_limit" "regsvr32 $* $arch" "$(regsvr32_of $arch)" /s "$@" "$folder\\$arch\\Tavrin.ax"
    [ "$status" = 0 ] || fail "regsvr32 $* could not handle the $whose $arch module"
  done
}
register_other_copy() { regsvr32_each "$other_dir" "other copy's" "$@"; }  # [/u]
register_installed() { regsvr32_each "$windows_dir" installed "$@"; }  # [/u]
expect_installed_registered() {  # WHAT REGISTRATION: it names each installed module
  local arch
  for arch in "${archs[@]}"; do
    grep -qF "$windows_dir\\$arch\\Tavrin.ax" <<<"$2" || fail "$1 did not register $windows_dir\\$arch\\Tavrin.ax"
  done
}
register_other_copy
before=$(registration)
msiexec "over another copy's registration" 1603 /i "$(windows_package $package_arch)"
[ "$(registration)" = "$before" ] || fail "the refused install changed the other copy's registration"
[ ! -e "$install_dir" ] || fail "the refused install left $install_dir"
register_other_copy /u

# The filter cannot be left out: an installation of the SDK alone is
# refused and changes nothing.
msiexec "ADDLOCAL=SDK" 1603 /i "$(windows_package $package_arch)" ADDLOCAL=SDK
expect_untouched "the installation of the SDK alone"

# Without the SDK feature: the filter and the tools, but no sdk/ and no docs/.
msiexec "ADDLOCAL=Filter" 0 /i "$(windows_package $package_arch)" ADDLOCAL=Filter
for path in README.txt "${archs[@]/%//Tavrin.ax}"; do
  [ -f "$install_dir/$path" ] || fail "ADDLOCAL=Filter did not install $path"
done
for path in sdk docs; do
  [ ! -e "$install_dir/$path" ] || fail "ADDLOCAL=Filter installed $path/"
done
[ ! -e "$install_dir/$other_arch" ] || [ $winearch = win64 ] || fail "the x86 package installed x64/"
msiexec "uninstall of the Filter feature" 0 /x "$(windows_package $package_arch)"
expect_untouched "the uninstall of the Filter feature"

# An older version, with a file that only it has, then this one over it:
# one product remains, this version, with no file of the older one. The
# older one differs only in the fourth field, which Windows Installer does
# not compare: the hardest case for the upgrade's range.
older=$work/older
[ "${version##*.}" -gt 0 ] || fail "the version $version has no fourth field to lower"
older_version=${version%.*}.$((${version##*.} - 1))
unzip -q "$(printf '%s\n' "$made" | grep '\.zip$')" -d "$older"
echo "older" >"$older/older-only.txt"
"$source_dir/scripts/package-msi.py" "$older" $package_arch "$older_version" "$packages_dir/Tavrin-older.msi" \
  >/dev/null || fail "package-msi.py could not make the older package"
older_code=$(table_value "$packages_dir/Tavrin-older.msi" Property ProductCode)
[ "$older_code" != "$product_code" ] || fail "the older package has this one's product code"
msiexec "the older package" 0 /i 'C:\packages\Tavrin-older.msi'
[ -f "$install_dir/older-only.txt" ] || fail "the older package did not install older-only.txt"
[ "$(listed_products)" = "$older_code $older_version" ] ||
  fail "Programs and Features does not list the older package alone: $(listed_products)"
# Another copy registered over the older package's registration is not the
# older package's to give up: the upgrade refuses it, as a first install
# does, and changes nothing. Given back its own, the older one is upgraded.
register_other_copy
before=$(registration)
msiexec "the upgrade over another copy's registration" 1603 /i "$(windows_package $package_arch)"
[ "$(registration)" = "$before" ] || fail "the refused upgrade changed the other copy's registration"
[ "$(listed_products)" = "$older_code $older_version" ] ||
  fail "the refused upgrade changed what Programs and Features lists: $(listed_products)"
[ -f "$install_dir/older-only.txt" ] || fail "the refused upgrade removed the older package's older-only.txt"
register_installed
msiexec "the upgrade" 0 /i "$(windows_package $package_arch)"
[ "$(listed_products)" = "$product_code $version" ] ||
  fail "after the upgrade Programs and Features does not list $version alone: $(listed_products)"
[ ! -e "$install_dir/older-only.txt" ] || fail "the upgrade left the older package's older-only.txt"
for path in sdk/include/tavrinconsumer.h docs/registration.md; do
  [ -f "$install_dir/$path" ] || fail "the upgrade did not install $path"
done
expect_working "the upgrade"

# The registration is the one regsvr32 makes of the installed modules, in
# each view: the same keys and values, the filter mapper's entry included.
installed=$(registration)
expect_installed_registered "the install" "$installed"
register_installed /u
register_installed
[ "$(registration)" = "$installed" ] ||
  fail "the package's registration differs from regsvr32's:"$'\n'"$installed"$'\n'"regsvr32's:"$'\n'"$(registration)"

# A repair puts back a deleted module and a deleted class key. Wine 8's
# msiexec /f hands the package's path where a product code belongs and fails;
# REINSTALL=ALL with REINSTALLMODE is the repair that /f asks for.
rm "$install_dir/${archs[-1]}/Tavrin.ax"
tavrin_wine_step "$step_limit" "reg delete" reg delete "$class_key" /f "/reg:${bits[${archs[0]}]}"
[ "$status" = 0 ] || fail "the class key of the ${bits[${archs[0]}]}-bit view could not be deleted"
msiexec "the repair" 0 /i "$(windows_package $package_arch)" REINSTALL=ALL REINSTALLMODE=omus
[ -f "$install_dir/${archs[-1]}/Tavrin.ax" ] || fail "the repair did not bring back ${archs[-1]}/Tavrin.ax"
[ "$(registration)" = "$installed" ] || fail "the repair did not bring back the registration:"$'\n'"$(registration)"
expect_working "the repair"

# Nor can the filter be removed alone: REMOVE=Filter is refused, and the
# modules, the SDK and the registration stay.
products=$(listed_products)
msiexec "REMOVE=Filter" 1603 /i "$(windows_package $package_arch)" REMOVE=Filter
[ "$(registration)" = "$installed" ] || fail "REMOVE=Filter changed the registration:"$'\n'"$(registration)"
for path in "${archs[@]/%//Tavrin.ax}" "${archs[@]/%//tavrin-grab.exe}" sdk/include/tavrinconsumer.h; do
  [ -f "$install_dir/$path" ] || fail "REMOVE=Filter removed $path"
done
[ "$(listed_products)" = "$products" ] || fail "REMOVE=Filter changed what Programs and Features lists: $(listed_products)"

# The uninstall: no file, no folder and no key of the class in either view.
msiexec "the uninstall" 0 /x "$(windows_package $package_arch)"
expect_untouched "the uninstall"
for arch in "${archs[@]}"; do
  tavrin_wine_step "$step_limit" "reg query" reg query "$mapper_key" "/reg:${bits[$arch]}"
  [ "$status" != 0 ] || fail "the uninstall left the filter mapper's entry in the ${bits[$arch]}-bit view"
done

# An older package installed elsewhere is replaced too: the registration
# that names its module, found by the module's component, is its own.
elsewhere='C:\older-elsewhere'
msiexec "the older package elsewhere" 0 /i 'C:\packages\Tavrin-older.msi' "INSTALLDIR=$elsewhere\\"
grep -qF "$elsewhere\\${archs[0]}\\Tavrin.ax" <<<"$(registration)" ||
  fail "the older package elsewhere did not register its module"
msiexec "the upgrade of the older package elsewhere" 0 /i "$(windows_package $package_arch)" ADDLOCAL=Filter
[ "$(listed_products)" = "$product_code $version" ] ||
  fail "the upgrade of the older package elsewhere left Programs and Features with: $(listed_products)"
upgraded=$(registration)
expect_installed_registered "the upgrade of the older package elsewhere" "$upgraded"
! grep -qF "$elsewhere" <<<"$upgraded" || fail "the upgrade left the older package's registration elsewhere"
msiexec "the uninstall after the upgrade of the older package elsewhere" 0 /x "$(windows_package $package_arch)"
expect_untouched "the uninstall after the upgrade of the older package elsewhere"

# Installed once more, fresh: Wine 8 runs RemoveExistingProducts after
# InstallFinalize, whatever its place in the sequence, and the older
# product's removal then takes the upgrade code's whole entry with it, so
# that after an upgrade here no product is found by it.
msiexec "the install once more" 0 /i "$(windows_package $package_arch)" ADDLOCAL=Filter

# A version lower in the three fields that Windows Installer compares is
# refused while this one is installed, and changes nothing.
IFS=. read -r major minor build_number _ <<<"$version"
[ "$build_number" -gt 0 ] || fail "the version $version has no third field to lower"
lower_version=$major.$minor.$((build_number - 1)).0
"$source_dir/scripts/package-msi.py" "$older" $package_arch "$lower_version" "$packages_dir/Tavrin-lower.msi" \
  >/dev/null || fail "package-msi.py could not make the package of version $lower_version"
before=$(registration)
msiexec "version $lower_version over $version" 1603 /i 'C:\packages\Tavrin-lower.msi'
[ "$(listed_products)" = "$product_code $version" ] ||
  fail "version $lower_version changed what Programs and Features lists: $(listed_products)"
[ "$(registration)" = "$before" ] || fail "version $lower_version changed the registration"
[ ! -e "$install_dir/older-only.txt" ] || fail "version $lower_version installed its older-only.txt"

# Another copy registered over the installed package's registration keeps
# it: a repair does not register over it, an uninstall does not remove it.
register_other_copy
before=$(registration)
grep -qF "$other_dir" <<<"$before" || fail "the other copy's registration did not take the class"
msiexec "the repair under another copy's registration" 0 /i "$(windows_package $package_arch)" \
  REINSTALL=ALL REINSTALLMODE=omus
[ "$(registration)" = "$before" ] || fail "the repair changed the other copy's registration:"$'\n'"$(registration)"
msiexec "the uninstall under another copy's registration" 0 /x "$(windows_package $package_arch)"
[ "$(registration)" = "$before" ] || fail "the uninstall changed the other copy's registration:"$'\n'"$(registration)"
[ ! -e "$install_dir" ] || fail "the uninstall under another copy's registration left $install_dir"
register_other_copy /u
expect_untouched "the other copy's unregistration"

# An uninstall that fails after the first module's unregistration, on the
# x86 module made random bytes, leaves the modules and their registration as
# they were. (Wine 8 does not bring back the product's entry in Programs and
# Features when it rolls an uninstall back, so this comes last.)
msiexec "the install before a failed uninstall" 0 /i "$(windows_package $package_arch)" ADDLOCAL=Filter
installed=$(registration)
head -c 65536 /dev/urandom >"$install_dir/x86/Tavrin.ax"
msiexec "the uninstall of a broken x86 module" 1627 /x "$(windows_package $package_arch)"
[ "$(registration)" = "$installed" ] ||
  fail "the failed uninstall did not leave the registration as it was:"$'\n'"$(registration)"
for arch in "${archs[@]}"; do
  [ -f "$install_dir/$arch/Tavrin.ax" ] || fail "the failed uninstall removed $arch/Tavrin.ax"
done

tavrin_pass_and_remove_prefix "msi test"
