#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The start-up update of the real program under Wine while its page holds work: the page listens
# for the close request, so the hand-off waits. The page is asked to close, keeps the window
# open, and no installer starts; once the page has let go and the window is closed, the installer
# starts (a recording stand-in, seen by its record) and the program ends with 0.
# Usage: update_deferral.sh WINE_RUN UPDATE_SERVER_PY RELEASE_TOOL_EXE SECRET_KEY FAKE_RUNTIME_DLL
#                           WINDOW_PROBE_EXE PROGRAM_EXE FAKE_INSTALLER_EXE
set -uo pipefail
source "$(dirname "$0")/program_run.sh"
wine_run=$1 server_py=$2 tool=$3 key=$4 runtime_dll=$5 probe=$6 program=$7 installer=$8
needs_display
release=1.1.0

make_work_folder
# A failure shows what the program and the window probe wrote.
fail() {
  echo "FAIL $1"
  for file in out err probe; do [ -f "$work/$file" ] && { echo "--- $file"; own_lines "$work/$file"; }; done
  exit 1
}
serve_updates "$server_py"
use_stand_in_runtime "$runtime_dll"
QUILLBOX_FAKE_INSTALLER_RECORD=$(winpath "$work/record")
QUILLBOX_PROBE_LET_GO=$(winpath "$work/let-go")
export QUILLBOX_FAKE_INSTALLER_RECORD QUILLBOX_PROBE_LET_GO

# The release: the recording stand-in as the installer, signed as the maker would.
package=quillbox-setup.exe
serve_release "$release" "$installer"

# The release is told a few seconds after the check begins: by then the page is working.
echo '{"delay_ms": 5000}' >"$site/latest.json.meta.json"

"$wine_run" "$program" >"$work/out" 2>"$work/err" </dev/null &
app_pid=$!
wait_for_line '^the page listens for the close request' "$work/err" || fail "the page did not get to listen"
wait_for_line '^Update ready: installing when the window is closed' "$work/out" || fail "no deferral line"
wait_for_line '^the page was asked to close' "$work/err" || fail "the page was not asked to close"
ok "the update is ready, the page was asked to close first"

# The page keeps the window open: the program runs on and no installer has started.
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while the page held its work"
[ ! -e "$work/record" ] || fail "the installer started while the page held its work"
ok "while the page holds its work, the program runs and no installer starts"

touch "$work/let-go"
wait_for_line '^the page let go' "$work/err" || fail "the page did not let go"
sleep 1
[ ! -e "$work/record" ] || fail "the installer started before the window was closed"
"$wine_run" "$probe" Quillbox 60 >"$work/probe" 2>&1 || fail "closing the window"
wait_for_exit 600 || fail "the program did not end after its window closed"
[ "$status" -eq 0 ] || fail "the program ended with $status"
for _ in $(seq 1 300); do
  [ -e "$work/record" ] && break
  sleep 0.1
done
[ -e "$work/record" ] || fail "no installer started after the window closed"
grep -qx 'parameters=/P /R /UPDATE /ARGS' "$work/record" || { cat "$work/record"; fail "the installer's parameters"; }
ok "after the close, the installer started with /P /R /UPDATE /ARGS and the program ended with 0"

own_lines "$work/out" >"$work/lines"
[ "$(head -n 1 "$work/lines")" = "Update available: $release" ] || fail "no update line"
[ "$(tail -n 1 "$work/lines")" = "Update ready: installing when the window is closed" ] || fail "the last line"
grep -q '^Update download finished$' "$work/lines" || fail "no download end line"
[ -z "$(own_lines "$work/err" | grep '^Update')" ] || fail "an update error line"
ok "console: $(head -n 1 "$work/lines") ... $(tail -n 1 "$work/lines")"
echo "PASS"
