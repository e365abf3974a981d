#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole update cycle of the real program under Wine, checked from outside as a user's system
# sees it:
#   1. version A's installer installs A silently (per user, uninstall entry, Start-menu shortcut);
#   2. A refuses a tampered installer and an older installer relabelled as the new version, and
#      stays installed;
#   3. A finds B on the update server, downloads and verifies it, hands over to B's installer and
#      ends with 0; the installer replaces A in place and starts B with A's arguments;
#      (read from the relaunched process's own argument vector, in this test's Wine prefix), and
#      the installer's temporary folder is gone afterwards;
#   4. the installed program is now B, and B finds itself up to date on the same server;
#   5. the uninstaller removes it;
#   6. through all of it the user's data stays: what A's page stored (local storage, IndexedDB in
#      the per-user data folder) B reads back, the uninstall keeps it, a reinstall finds it, and
#      only the uninstaller's /REMOVEDATA removes it.
# The release tool signs the installers and writes each manifest, as a maker would. The loopback
# update server is also the programs' HTTP proxy, so they reach their compiled-in address.
# Usage: update_cycle.sh WINE_RUN UPDATE_SERVER_PY RELEASE_TOOL_EXE SECRET_KEY FAKE_RUNTIME_DLL
#                        WINDOW_PROBE_EXE IDENTIFIER A_EXE A_VERSION A_SETUP B_EXE B_VERSION B_SETUP
set -uo pipefail
source "$(dirname "$0")/program_run.sh"
wine_run=$1 server_py=$2 tool=$3 key=$4 runtime_dll=$5 probe=$6 identifier=$7
a_exe=$8 a_version=$9 a_setup=${10} b_exe=${11} b_version=${12} b_setup=${13}
needs_display

: "${WINEPREFIX:=${TMPDIR:-/tmp}/quillbox-wineprefix}"
export WINEPREFIX
# No desktop entries on the machine that runs the test for the installer's shortcut.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d};winemenubuilder.exe=d"

make_work_folder
serve_updates "$server_py"
# The stand-in web runtime, so the programs start without the real one; it passes from A through
# the installer to B with the rest of the environment.
use_stand_in_runtime "$runtime_dll"
# The stand-in plays a page that counts its visits in its web storage, and logs what it found.
storage_log=$work/storage.log
QUILLBOX_FAKE_RUNTIME_STORAGE_LOG=$(winpath "$storage_log")
export QUILLBOX_FAKE_RUNTIME_STORAGE_LOG

uninstall_value() {
  "$wine_run" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbox' /v "$1" 2>/dev/null |
    tr -d '\r' | awk -v name="$1" '$1 == name {print $3}'
}
manifest_requests() { grep -cE '"path": "http://updates\.quillbox\.test(:80)?/latest\.json' "$site/requests.jsonl" 2>/dev/null || true; }

close_window() {
  "$wine_run" "$probe" Quillbox 60 >"$work/probe" 2>&1 || { cat "$work/probe"; fail "$1: the program's window"; }
}

# --- 1. Install A ---
"$wine_run" "$a_setup" /S >/dev/null 2>&1 || fail "A's installer ended with an error"
install_dir=$(unix_path "$(windows_variable LOCALAPPDATA)\\Programs\\Quillbox")
installed=$install_dir/quillbox.exe
shortcut=$(unix_path "$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Quillbox.lnk")
cmp -s "$installed" "$a_exe" || fail "A is not installed in $install_dir"
[ -f "$install_dir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ "$(uninstall_value DisplayVersion)" = "$a_version" ] || fail "the uninstall entry does not name $a_version"
ok "A ($a_version) installed silently into %LOCALAPPDATA%\\Programs\\Quillbox, with its shortcut and uninstall entry"
data_folder_windows="$(windows_variable LOCALAPPDATA)\\$identifier"
data_folder=$(unix_path "$data_folder_windows")
stores=("$data_folder/EBWebView/Default/Local Storage/leveldb/000003.log"
        "$data_folder/EBWebView/Default/IndexedDB/https_app.zembrel.example_0.indexeddb.leveldb/000003.log")
temp_folder=$(unix_path "$(windows_variable TEMP)")
# The page's data as the stand-in found it at the last start: "<local> <indexeddb>" visit counts.
last_visit() {
  [ -s "$storage_log" ] || return 1
  local line rest prefix="storage $data_folder_windows local="
  line=$(grep -a '^storage ' "$storage_log" | tail -n 1 | tr -d '\r')
  [[ $line == "$prefix"* ]] || { echo "another folder: $line"; return 0; }
  rest=${line#"$prefix"}
  echo "${rest%% indexeddb=*} ${rest#* indexeddb=}"
}
stored_data() { cat "${stores[0]}" "${stores[1]}" 2>/dev/null | tr -d '\r' | tr '\n' ' '; }

# Serves one release: the manifest names VERSION, the installer is PACKAGE signed as SIGNED_AS.
package=quillbox-setup.exe
publish() { # version package signed_as
  rm -rf "${site:?}"/*
  serve_release "$3" "$2" --notes "The cycle test's release"
  # The release tool names no other version than the signature's; a hostile server does.
  [ "$1" = "$3" ] || python3 - "$site/latest.json" "$1" <<'EOF' || fail "relabelling the manifest"
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    manifest = json.load(f)
manifest["version"] = sys.argv[2]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(manifest, f)
EOF
}

# --- 2. Refused packages: A stays ---
refused() { # name
  "$wine_run" "$installed" >"$work/$1.out" 2>"$work/$1.err" </dev/null &
  app_pid=$!
  wait_for_line '^Update install error: ' "$work/$1.err" || { cat "$work/$1.err"; fail "$1: no install error"; }
  close_window "$1"
  wait_for_exit || fail "$1: A did not end after its window closed"
  [ "$status" -eq 0 ] || fail "$1: A ended with $status"
  own_lines "$work/$1.out" | head -n 1 | grep -qx "Update available: $b_version" || fail "$1: no update line"
  [ "$(own_lines "$work/$1.err")" = "Update install error: The signature verification failed" ] ||
    { cat "$work/$1.err"; fail "$1: not refused by its signature"; }
  cmp -s "$installed" "$a_exe" || fail "$1: A was replaced"
  ok "$1 refused by its signature; A stays installed"
}
publish "$b_version" "$b_setup" "$b_version"
python3 - "$site/$package" <<'EOF'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(0, 2)
    f.seek(f.tell() // 2)
    byte = f.read(1)
    f.seek(-1, 1)
    f.write(bytes([byte[0] ^ 0xFF]))
EOF
refused "a tampered installer"
# A's own installer, signed for what it is, served as the newer version.
publish "$b_version" "$a_setup" "$a_version"
refused "an older installer relabelled as $b_version"
[ "$(head -n 1 "$storage_log" | tr -d '\r')" = "storage $data_folder_windows local=none indexeddb=none" ] ||
  { cat "$storage_log"; fail "A's first start did not get the per-user data folder $data_folder_windows"; }
[ "$(last_visit)" = "1 1" ] || { cat "$storage_log"; fail "A's second start did not find the page's data"; }
[ "$(stored_data)" = "visits=2 visits=2 " ] || fail "the page's data is not in $data_folder"
ok "A's page keeps its data in local storage and IndexedDB under %LOCALAPPDATA%\\$identifier"

# --- 3. The update: A hands over to B's installer ---
publish "$b_version" "$b_setup" "$b_version"
size=$(stat -c %s "$site/$package")
relaunch_args=(--open 'C:\My Files\a.pdf' --title 'say "hi"' 'C:\Trailing Dir\')
"$wine_run" "$installed" "${relaunch_args[@]}" >"$work/update.out" 2>"$work/update.err" </dev/null &
app_pid=$!
wait_for_exit 1200 || fail "A did not end after handing over"
# What A's page stored by the time A ended (A may end before its web view is made).
visits=$(tr -d '\r' <"${stores[0]}" | awk -F= '{print $2; exit}')
[ "$(stored_data)" = "visits=$visits visits=$visits " ] || fail "the page's data after A: $(stored_data)"
[ "$status" -eq 0 ] || { cat "$work/update.err"; fail "A ended with $status after handing over"; }
own_lines "$work/update.err" >"$work/update.err.own"
[ -s "$work/update.err.own" ] && { cat "$work/update.err.own"; fail "A reported an error"; }
own_lines "$work/update.out" >"$work/update.lines"
[ "$(head -n 1 "$work/update.lines")" = "Update available: $b_version" ] || { cat "$work/update.lines"; fail "no update line"; }
[ "$(tail -n 1 "$work/update.lines")" = "Update download finished" ] || { cat "$work/update.lines"; fail "no download end line"; }
downloaded=$(awk -v total="Some($size)" '
  /^Downloaded / { if ($5 != total) bad = 1; sum += $2 }
  END { print bad ? "bad total" : sum }' "$work/update.lines")
[ "$downloaded" = "$size" ] || { cat "$work/update.lines"; fail "the progress lines do not add up to $size bytes"; }
ok "A: Update available: $b_version, $(grep -c '^Downloaded ' "$work/update.lines") progress lines adding up to $size bytes, download finished, ended with 0"

# The installer replaces the program and starts it again with A's arguments.
# The relaunched process and its own argument vector.
expect_replaced_and_relaunched "$installed" "$b_exe" "B's installer"
for _ in $(seq 1 600); do
  [ "$(last_visit)" = "$visits $visits" ] && break
  sleep 0.1
done
[ "$(last_visit)" = "$visits $visits" ] || { cat "$storage_log"; fail "the relaunched B did not find A's data in $data_folder_windows"; }
requests_before=$(manifest_requests)
close_window "relaunched B"
# Only one program runs per profile: the next start would hand over to this one while it ends.
for _ in $(seq 1 600); do
  pgrep -f 'Programs\\Quillbox\\quillbox\.exe' >/dev/null || break
  sleep 0.1
done
pgrep -f 'Programs\\Quillbox\\quillbox\.exe' >/dev/null && fail "the relaunched B did not end after its window closed"
[ "$(uninstall_value DisplayVersion)" = "$b_version" ] || fail "the uninstall entry does not name $b_version"
[ -f "$shortcut" ] || fail "the update removed the Start-menu shortcut"
ok "B's installer replaced A in place, kept the shortcut, and started B again with A's arguments: $shown"
# Its own output (it has no console: the installer gave it none): what the stand-in runtime in it
# wrote, its arguments as it parses its own command line.
own_argv=$(grep -a '^argv ' "$storage_log" | tail -n 1 | tr -d '\r')
[[ $own_argv == "argv ["*"\quillbox.exe]$(printf ' [%s]' "${relaunch_args[@]}")" ]] ||
  fail "the relaunched B read its arguments as: $own_argv"
ok "the relaunched B found the data A's page stored, and read its own arguments as ${own_argv#argv }"
leftovers=
for _ in $(seq 1 150); do
  leftovers=$(find "$temp_folder" -maxdepth 1 -name "Quillbox-$b_version-updater-*" 2>/dev/null)
  [ -z "$leftovers" ] && break
  sleep 0.1
done
[ -z "$leftovers" ] || fail "the update left $(du -sh $leftovers | tr '\n' ' ')"
ok "no installer folder is left in %TEMP%"

# --- 4. B is up to date against the same server ---
"$wine_run" "$installed" >"$work/b.out" 2>"$work/b.err" </dev/null &
app_pid=$!
wait_for_line "^Quillbox is up to date" "$work/b.out" || { cat "$work/b.out" "$work/b.err"; fail "B is not up to date"; }
close_window "B"
wait_for_exit || fail "B did not end after its window closed"
[ "$status" -eq 0 ] || fail "B ended with $status"
[ "$(manifest_requests)" -gt "$requests_before" ] ||
  fail "B did not ask the update server"
[ "$(own_lines "$work/b.out")" = "Quillbox is up to date" ] || { cat "$work/b.out"; fail "B's lines"; }
ok "the installed program is B: Quillbox is up to date"

# --- 5. Uninstall ---
"$wine_run" "$install_dir/uninstall.exe" /S >/dev/null 2>&1
for _ in $(seq 1 300); do
  [ ! -e "$installed" ] && [ -z "$(uninstall_value DisplayName)" ] && break
  sleep 0.1
done
[ ! -e "$installed" ] || fail "the uninstaller left the program"
[ -z "$(uninstall_value DisplayName)" ] || fail "the uninstaller left its entry"
[ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
ok "the uninstaller removed the program, its shortcut and its entry"
visits=$((visits + 2))
[ "$(stored_data)" = "visits=$visits visits=$visits " ] || fail "the uninstall removed the user's data: $(stored_data)"
ok "the uninstall kept the user's data folder"

# --- 6. A reinstall finds the data; only /REMOVEDATA removes it ---
"$wine_run" "$b_setup" /S >/dev/null 2>&1 || fail "B's installer ended with an error when reinstalling"
"$wine_run" "$installed" >"$work/again.out" 2>"$work/again.err" </dev/null &
app_pid=$!
wait_for_line "^Quillbox is up to date" "$work/again.out" || { cat "$work/again.out" "$work/again.err"; fail "the reinstalled B"; }
close_window "reinstalled B"
wait_for_exit || fail "the reinstalled B did not end after its window closed"
[ "$(last_visit)" = "$visits $visits" ] || { cat "$storage_log"; fail "the reinstalled B did not find the user's data"; }
ok "the reinstalled B found the user's data"
"$wine_run" "$install_dir/uninstall.exe" /S /REMOVEDATA >/dev/null 2>&1
for _ in $(seq 1 300); do
  [ ! -e "$installed" ] && [ ! -e "$data_folder" ] && break
  sleep 0.1
done
[ ! -e "$installed" ] || fail "the uninstaller left the program"
[ ! -e "$data_folder" ] || fail "the uninstaller's /REMOVEDATA left $data_folder"
ok "uninstall.exe /REMOVEDATA removed the program and the user's data folder"
echo "PASS"
