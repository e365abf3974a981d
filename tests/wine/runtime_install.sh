#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installer provides the web runtime on a machine without it, in a fresh Wine prefix of its
# own (registering a runtime would change what the other tests' prefix holds):
#   1. the bootstrapper cannot be downloaded: the install fails and nothing is installed;
#   2. the bootstrapper fails: the same;
#   3. the installer alone: it downloads the stand-in bootstrapper from its build-time address
#      (a loopback server, reached as the system's proxy), runs it silently, and the installed
#      program starts on the runtime that the bootstrapper registered;
#   4. installed again, the installer finds the runtime and does not run the bootstrapper.
# Usage: runtime_install.sh WINE_RUN SERVER_PY BOOTSTRAPPER_EXE RUNTIME_DLL WINDOW_PROBE_EXE SETUP
set -uo pipefail
source "$(dirname "$0")/program_run.sh"
wine_run=$1 server_py=$2 bootstrapper=$3 runtime_dll=$4 probe=$5 setup=$6
needs_display

make_work_folder
unset WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
# The server is also the proxy of Wine's internet client, which the installer downloads with.
serve_updates "$server_py"
export QUILLBOX_FAKE_BOOTSTRAPPER_LOG=$(winpath "$work/bootstrapper.log")
export QUILLBOX_FAKE_RUNTIME_DLL=$(winpath "$runtime_dll")

own_wine_prefix
installed=$(unix_path "$(windows_variable LOCALAPPDATA)\\Programs\\Quillbox\\quillbox.exe")
runs() { [ -f "$work/bootstrapper.log" ] && wc -l <"$work/bootstrapper.log" || echo 0; }

# --- 1. and 2. Failures end the install ---
"$wine_run" "$setup" /S >/dev/null 2>&1
status=$?
[ "$status" -ne 0 ] || fail "the install succeeded without a web runtime (nothing to download)"
[ ! -e "$installed" ] || fail "the program was installed without a web runtime"
grep -qE '"path": "http://runtime\.quillbox\.test(:80)?/MicrosoftEdgeWebview2Setup\.exe"' "$site/requests.jsonl" 2>/dev/null ||
  fail "the installer did not ask for the bootstrapper at its build-time address"
ok "no bootstrapper to download: the install ended with $status and installed nothing"
cp "$bootstrapper" "$site/MicrosoftEdgeWebview2Setup.exe"
QUILLBOX_FAKE_BOOTSTRAPPER_EXIT=5 "$wine_run" "$setup" /S >/dev/null 2>&1
status=$?
[ "$status" -ne 0 ] || fail "the install succeeded although the bootstrapper failed"
[ ! -e "$installed" ] || fail "the program was installed although the bootstrapper failed"
[ "$(runs)" -eq 1 ] || fail "the bootstrapper ran $(runs) times"
ok "the bootstrapper failed: the install ended with $status and installed nothing"

# --- 3. The installer alone ---
"$wine_run" "$setup" /S >/dev/null 2>&1 || fail "the install ended with $?"
[ "$(runs)" -eq 2 ] || fail "the bootstrapper ran $(runs) times"
arguments=$(tail -n 1 "$work/bootstrapper.log" | tr -d '\r')
case "$arguments" in *'MicrosoftEdgeWebview2Setup.exe" /silent /install') ;; *) fail "the bootstrapper was run as: $arguments" ;; esac
[ -f "$installed" ] || fail "the program is not installed"
ok "the installer downloaded the bootstrapper and ran it as: ${arguments##*\\}"
"$wine_run" "$installed" >"$work/run.out" 2>"$work/run.err" </dev/null &
app_pid=$!
"$wine_run" "$probe" Quillbox 60 >"$work/probe" 2>&1 || { cat "$work/probe" "$work/run.err"; fail "the program's window"; }
wait_for_exit || fail "the program did not end after its window closed"
[ "$status" -eq 0 ] || { cat "$work/run.err"; fail "the program ended with $status"; }
ok "the installed program started on the runtime the bootstrapper installed, and ended with 0"

# --- 4. Present: not installed again ---
"$wine_run" "$setup" /S >/dev/null 2>&1 || fail "the second install ended with $?"
[ "$(runs)" -eq 2 ] || fail "the installer ran the bootstrapper although the runtime is installed"
ok "with the runtime present the installer does not run the bootstrapper"
echo "PASS"
