#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The MSI package through Wine's msiexec, in a Wine prefix of its own, with a recording stand-in
# as the packaged program:
#   1. msiexec installs version A per user, with its Start-menu shortcut;
#   2. the real update hand-off (installer_handoff_driver) gives B's package to msiexec, passive,
#      with AUTOLAUNCHAPP and LAUNCHAPPARGS made from the running program's arguments; B replaces A
#      (major upgrade) and its launch action starts the program again;
#   3. what the relaunched program got. Windows Installer reads "" inside a quoted property value
#      as one quote, so on Windows the path with a space comes back as one argument; Wine 8's
#      msiexec drops those quotes, so here the check is that every word comes back, in order, and
#      that an argument without space or quote comes back unchanged;
#   4. a pre-release and then its release (2.0.0-rc.1, 2.0.0: one ProductVersion, as Windows
#      Installer has no pre-release field): the release's program replaces the pre-release's, and
#      one product stays registered.
# Usage: msi_handoff.sh WINE_RUN HANDOFF_DRIVER_EXE A_MSI B_MSI RC_MSI RELEASE_MSI RELEASE_PROGRAM
set -uo pipefail
source "$(dirname "$0")/program_run.sh"
wine_run=$1 driver=$2 a_msi=$3 b_msi=$4 rc_msi=$5 release_msi=$6 release_program=$7

make_work_folder
own_wine_prefix
install_dir=$(unix_path "$(windows_variable LOCALAPPDATA)\\Programs\\Quillbox")
shortcut=$(unix_path "$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Quillbox.lnk")
export QUILLBOX_FAKE_INSTALLER_RECORD=$(winpath "$work/record")
# The Windows Installer products registered for this user under the product's name.
products() {
  "$wine_run" reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    grep -cE 'ProductName +REG_SZ +Quillbox$' || true
}

# --- 1. A ---
"$wine_run" msiexec /i "$(winpath "$a_msi")" /passive >/dev/null 2>&1 || fail "msiexec did not install A"
[ -f "$install_dir/quillbox.exe" ] || fail "A is not in $install_dir"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ ! -e "$work/record" ] || fail "the program was started although AUTOLAUNCHAPP was not given"
[ "$(products)" -eq 1 ] || fail "$(products) products named Quillbox are registered after A's install"
ok "msiexec installed A per user into %LOCALAPPDATA%\\Programs\\Quillbox, with its shortcut, and did not start it"

# --- 2. The hand-off to B ---
relaunch_args=(--open 'C:\My Files\a.pdf' --safe)
"$wine_run" "$driver" "$(winpath "$b_msi")" passive -- "${relaunch_args[@]}" >"$work/driver.out" 2>&1 ||
  { cat "$work/driver.out"; fail "the hand-off ended with $?"; }
for _ in $(seq 1 600); do
  [ -s "$work/record" ] && break
  sleep 0.1
done
[ -s "$work/record" ] || fail "the package did not start the program again"
command_line=$(grep -a '^command_line=' "$work/record" | tr -d '\r')
command_line=${command_line#command_line=}
ok "the hand-off ran msiexec on B; B's launch action started the program as: $command_line"

# --- 3. What came back ---
case "$command_line" in
  *'\Programs\Quillbox\quillbox.exe'*) ;;
  *) fail "the program started again is not the installed one: $command_line" ;;
esac
arguments=${command_line#*quillbox.exe}
arguments=${arguments#\"}
words=$(tr -d '"' <<<"$arguments" | xargs -0 printf '%s' | tr -s ' ')
[ "$words" = " --open C:\\My Files\\a.pdf --safe" ] || fail "the relaunch arguments came back as: $arguments"
ok "the relaunch arguments came back word for word ($arguments); Wine's msiexec drops the doubled quotes Windows keeps"
# msiexec may still be removing A when B's launch action has started the program: give the
# upgrade a bounded while to finish, then count once.
for _ in $(seq 1 60); do
  [ "$(products)" -eq 1 ] && break
  sleep 0.5
done
count=$(products)
[ "$count" -eq 1 ] || fail "the upgrade left $count products named Quillbox"
ok "B replaced A (major upgrade): one product named Quillbox is registered"

# --- 4. A pre-release, then its release ---
one_product() { # what
  for _ in $(seq 1 60); do
    [ "$(products)" -eq 1 ] && return 0
    sleep 0.5
  done
  fail "$1 left $(products) products named Quillbox"
}
# Wine's msiexec drops the upgrade code's registration when a major upgrade removes the older
# product, so B cannot be found as a related product any more: it is removed first.
"$wine_run" msiexec /x "$(winpath "$b_msi")" /passive >/dev/null 2>&1 || fail "msiexec did not remove B"
[ "$(products)" -eq 0 ] || fail "msiexec /x left $(products) products named Quillbox"
"$wine_run" msiexec /i "$(winpath "$rc_msi")" /passive >/dev/null 2>&1 || fail "msiexec did not install 2.0.0-rc.1"
one_product "2.0.0-rc.1"
cmp -s "$install_dir/quillbox.exe" "$release_program" && fail "2.0.0-rc.1 installed 2.0.0's program"
"$wine_run" msiexec /i "$(winpath "$release_msi")" /passive >/dev/null 2>&1 || fail "msiexec did not install 2.0.0"
cmp -s "$install_dir/quillbox.exe" "$release_program" || fail "2.0.0's package did not replace 2.0.0-rc.1's program"
one_product "2.0.0 over 2.0.0-rc.1"
ok "2.0.0 replaced 2.0.0-rc.1 (one Windows Installer version, two products): its program is installed, one product is registered"
echo "PASS"
