#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The update cycle of the real program through its MSI packages under Wine, in a Wine prefix of its
# own, checked from outside as a user's system sees it:
#   1. msiexec installs A's package per user; A runs and its page stores data in the per-user data
#      folder, beside a marker file of the user's;
#   2. the manifest names B under the MSI target (the NSIS target names a file the server does not
#      have): A, which knows it came from an MSI package, downloads and verifies B's package, hands
#      it to msiexec (passive, AUTOLAUNCHAPP, LAUNCHAPPARGS) and ends with 0; B replaces A (major
#      upgrade) and its launch action starts B with A's arguments, read from the relaunched
#      process's own argument vector;
#   3. B finds A's data, removes the folder A wrote B's package into under %TEMP% (msiexec cannot
#      remove its own package) and leaves every folder there that is not a finished hand-off's of
#      its own product, and reports itself up to date against the same server;
#   4. msiexec removes B and leaves the user's data folder.
# Wine's msiexec drops the doubled quotes that stand for one quote inside a quoted property value,
# so an argument with a space or a quote comes back split there (tests/wine/msi_handoff.sh shows
# it word for word); this cycle's arguments have neither, and come back exactly.
# Usage: msi_update_cycle.sh WINE_RUN UPDATE_SERVER_PY RELEASE_TOOL_EXE SECRET_KEY FAKE_RUNTIME_DLL
#                            WINDOW_PROBE_EXE IDENTIFIER A_EXE A_VERSION A_MSI B_EXE B_VERSION B_MSI
set -uo pipefail
source "$(dirname "$0")/program_run.sh"
wine_run=$1 server_py=$2 tool=$3 key=$4 runtime_dll=$5 probe=$6 identifier=$7
a_exe=$8 a_version=$9 a_msi=${10} b_exe=${11} b_version=${12} b_msi=${13}
needs_display

make_work_folder
own_wine_prefix
serve_updates "$server_py"
use_stand_in_runtime "$runtime_dll"
storage_log=$work/storage.log
QUILLBOX_FAKE_RUNTIME_STORAGE_LOG=$(winpath "$storage_log")
export QUILLBOX_FAKE_RUNTIME_STORAGE_LOG

install_dir=$(unix_path "$(windows_variable LOCALAPPDATA)\\Programs\\Quillbox")
installed=$install_dir/quillbox.exe
data_folder_windows="$(windows_variable LOCALAPPDATA)\\$identifier"
data_folder=$(unix_path "$data_folder_windows")
local_store="$data_folder/EBWebView/Default/Local Storage/leveldb/000003.log"
# The Windows Installer products registered for this user under the product's name.
products() {
  "$wine_run" reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    grep -cE 'ProductName +REG_SZ +Quillbox$' || true
}
close_window() {
  "$wine_run" "$probe" Quillbox 60 >"$work/probe" 2>&1 || { cat "$work/probe"; fail "$1: the program's window"; }
}
# The page's visit counts as the stand-in found them at the last start: "<local> <indexeddb>".
last_visit() {
  [ -s "$storage_log" ] || return 1
  local line rest prefix="storage $data_folder_windows local="
  line=$(grep -a '^storage ' "$storage_log" | tail -n 1 | tr -d '\r')
  [[ $line == "$prefix"* ]] || { echo "another folder: $line"; return 0; }
  rest=${line#"$prefix"}
  echo "${rest%% indexeddb=*} ${rest#* indexeddb=}"
}

temp_folder=$(unix_path "$(windows_variable TEMP)")
# Folders in %TEMP% that only look like a finished hand-off's: each start of the program keeps them.
declare -A decoys=(
  [Quillbox-$a_version-updater-Keep01]="Quillbox-$a_version-installer.msi notes.txt"
  [Other-$a_version-updater-abc123]="Other-$a_version-installer.msi"
  [Quillbox-9.0.0-updater-Newer1]="Quillbox-9.0.0-installer.msi"
)
for folder in "${!decoys[@]}"; do
  mkdir -p "$temp_folder/$folder"
  for file in ${decoys[$folder]}; do echo "$folder" >"$temp_folder/$folder/$file"; done
done
decoys_kept() {
  local folder file
  for folder in "${!decoys[@]}"; do
    for file in ${decoys[$folder]}; do
      [ "$(cat "$temp_folder/$folder/$file" 2>/dev/null)" = "$folder" ] || { echo "$folder/$file"; return 1; }
    done
  done
}

# --- 1. A from its package ---
"$wine_run" msiexec /i "$(winpath "$a_msi")" /passive >/dev/null 2>&1 || fail "msiexec did not install A"
cmp -s "$installed" "$a_exe" || fail "A is not installed in $install_dir"
[ "$(products)" -eq 1 ] || fail "$(products) products named Quillbox are registered after A's install"
# Nothing is served yet: A's update check finds no release, and A runs on.
"$wine_run" "$installed" >"$work/a.out" 2>"$work/a.err" </dev/null &
app_pid=$!
close_window "A"
wait_for_exit || fail "A did not end after its window closed"
[ "$status" -eq 0 ] || { cat "$work/a.err"; fail "A ended with $status"; }
[ "$(last_visit)" = "none none" ] || { cat "$storage_log"; fail "A's first start did not get the data folder $data_folder_windows"; }
echo "the user's own file" >"$data_folder/marker"
ok "msiexec installed A ($a_version); A ran and its page stored data in %LOCALAPPDATA%\\$identifier"

# --- 2. The update through the MSI target ---
package=quillbox-$b_version.msi
nsis_package=quillbox-$b_version-setup.exe
cp "$b_msi" "$site/$package"
# The NSIS target's file is signed but not served: an NSIS program would fail its download.
mkdir -p "$work/unserved"
cp "$b_msi" "$work/unserved/$nsis_package"
for file in "$site/$package" "$work/unserved/$nsis_package"; do
  "$wine_run" "$tool" sign --secret-key "$(winpath "$key")" --release-version "$b_version" --no-password \
    "$(winpath "$file")" >"$work/sign.out" 2>&1 || { cat "$work/sign.out"; fail "signing"; }
done
"$wine_run" "$tool" manifest --release-version "$b_version" \
  --platform windows-x86_64-nsis "http://updates.quillbox.test/$nsis_package" "$(winpath "$work/unserved/$nsis_package.sig")" \
  --platform windows-x86_64-msi "http://updates.quillbox.test/$package" "$(winpath "$site/$package.sig")" \
  --output "$(winpath "$site/latest.json")" >"$work/manifest.out" 2>&1 || { cat "$work/manifest.out"; fail "the manifest"; }
size=$(stat -c %s "$site/$package")
relaunch_args=(--open 'C:\Files\a.pdf' -name=value --safe)
"$wine_run" "$installed" "${relaunch_args[@]}" >"$work/update.out" 2>"$work/update.err" </dev/null &
app_pid=$!
wait_for_exit 1200 || fail "A did not end after handing over"
[ "$status" -eq 0 ] || { cat "$work/update.err"; fail "A ended with $status after handing over"; }
# The folder stays while msiexec runs: the package is read from it.
find "$temp_folder" -mindepth 2 -maxdepth 2 -path "*/Quillbox-$b_version-updater-*/Quillbox-$b_version-installer.msi" |
  grep -q . || fail "A did not leave B's package in %TEMP% for msiexec"
# What A's page stored by the time A ended (A may end before its web view is made).
visits=$(tr -d '\r' <"$local_store" | awk -F= '{print $2; exit}')
own_lines "$work/update.err" >"$work/update.err.own"
[ -s "$work/update.err.own" ] && { cat "$work/update.err.own"; fail "A reported an error"; }
own_lines "$work/update.out" >"$work/update.lines"
[ "$(head -n 1 "$work/update.lines")" = "Update available: $b_version" ] || { cat "$work/update.lines"; fail "no update line"; }
[ "$(tail -n 1 "$work/update.lines")" = "Update download finished" ] || { cat "$work/update.lines"; fail "no download end line"; }
downloaded=$(awk '/^Downloaded / { sum += $2 } END { print sum + 0 }' "$work/update.lines")
[ "$downloaded" = "$size" ] || { cat "$work/update.lines"; fail "the progress lines add up to $downloaded bytes, not $size"; }
grep -qE "\"path\": \"http://updates\\.quillbox\\.test(:80)?/$package\"" "$site/requests.jsonl" ||
  fail "A did not download the MSI target's package"
ok "A: Update available: $b_version, downloaded the MSI target's $size bytes, ended with 0"

expect_replaced_and_relaunched "$installed" "$b_exe" "msiexec with B's package"
ok "msiexec replaced A with B and B's launch action started it again with A's arguments: $shown"

# --- 3. B on A's data ---
for _ in $(seq 1 600); do
  [ "$(last_visit)" = "$visits $visits" ] && break
  sleep 0.1
done
[ "$(last_visit)" = "$visits $visits" ] || { cat "$storage_log"; fail "the relaunched B did not find A's data in $data_folder_windows"; }
# Its own reading of its command line, as the stand-in runtime in it wrote it.
own_argv=$(grep -a '^argv ' "$storage_log" | tail -n 1 | tr -d '\r')
[[ $own_argv == "argv ["*"\quillbox.exe]$(printf ' [%s]' "${relaunch_args[@]}")" ]] ||
  fail "the relaunched B read its arguments as: $own_argv"
# B's start-up removes the folder A handed B's package over in, once msiexec has let go of it.
leftovers=
for _ in $(seq 1 150); do
  leftovers=$(find "$temp_folder" -maxdepth 1 -name "Quillbox-*-updater-*" ! -name Quillbox-$a_version-updater-Keep01 \
    ! -name Quillbox-9.0.0-updater-Newer1 2>/dev/null)
  [ -z "$leftovers" ] && break
  sleep 0.1
done
[ -z "$leftovers" ] || fail "the relaunched B left $(du -sh $leftovers | tr '\n' ' ')"
missing=$(decoys_kept) || fail "the relaunched B removed $missing, which no hand-off of its own wrote"
ok "the relaunched B removed A's installer folder from %TEMP% and kept the others: ${!decoys[*]}"
close_window "relaunched B"
for _ in $(seq 1 600); do
  pgrep -f 'Programs\\Quillbox\\quillbox\.exe' >/dev/null || break
  sleep 0.1
done
# msiexec may still be removing A when B's launch action has started the program.
for _ in $(seq 1 60); do
  [ "$(products)" -eq 1 ] && break
  sleep 0.5
done
[ "$(products)" -eq 1 ] || fail "the upgrade left $(products) products named Quillbox"
"$wine_run" "$installed" >"$work/b.out" 2>"$work/b.err" </dev/null &
app_pid=$!
wait_for_line "^Quillbox is up to date" "$work/b.out" || { cat "$work/b.out" "$work/b.err"; fail "B is not up to date"; }
close_window "B"
wait_for_exit || fail "B did not end after its window closed"
[ "$status" -eq 0 ] || fail "B ended with $status"
ok "B read its arguments as ${own_argv#argv }, found A's page data; one product is registered (major upgrade), and B is up to date"

# --- 4. Removed, the user's data stays ---
"$wine_run" msiexec /x "$(winpath "$b_msi")" /passive >/dev/null 2>&1 || fail "msiexec did not remove B"
[ ! -e "$installed" ] || fail "msiexec /x left the program"
[ "$(products)" -eq 0 ] || fail "msiexec /x left $(products) products named Quillbox"
[ "$(cat "$data_folder/marker" 2>/dev/null)" = "the user's own file" ] || fail "the uninstall removed the user's marker file"
[ -d "$data_folder/EBWebView" ] || fail "the uninstall removed the page's data"
missing=$(decoys_kept) || fail "a start of B removed $missing"
ok "msiexec /x removed B and kept the user's data folder with its marker"
echo "PASS"
