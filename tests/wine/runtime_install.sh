#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installer provides the web runtime on a machine without it, in a fresh Wine prefix of its
# own (registering a runtime would change what the other tests' prefix holds), in the way MODE
# says: downloadBootstrapper fetches the bootstrapper from its build-time address (a loopback
# server, reached as the system's proxy); embedBootstrapper and offlineInstaller run the file
# carried inside and fetch nothing. The stand-in bootstrapper records its command line.
#   1. (downloadBootstrapper) the bootstrapper cannot be downloaded: the install fails and
#      nothing is installed;
#   2. the bootstrapper fails: silently, the install fails and nothing is installed; passive, the
#      install stops with a message box that says why (read, and screenshot to SCREENSHOT);
#   3. the installer alone: it runs the bootstrapper silently, and the installed program starts on
#      the runtime that the bootstrapper registered;
#   4. installed again, the installer finds the runtime and does not run the bootstrapper.
# Usage: runtime_install.sh WINE_RUN SERVER_PY BOOTSTRAPPER_EXE RUNTIME_DLL WINDOW_PROBE_EXE
#                           MESSAGE_BOX_PROBE_EXE MODE SETUP SCREENSHOT
set -uo pipefail
source "$(dirname "$0")/program_run.sh"
wine_run=$1 server_py=$2 bootstrapper=$3 runtime_dll=$4 probe=$5 box_probe=$6 mode=$7 setup=$8 screenshot=$9
needs_display
case "$mode" in
  downloadBootstrapper) runs_as=MicrosoftEdgeWebview2Setup.exe retry="Connect to the internet and run this setup again." ;;
  embedBootstrapper) runs_as=MicrosoftEdgeWebview2Setup.exe retry="Connect to the internet and run this setup again." ;;
  offlineInstaller) runs_as=MicrosoftEdgeWebView2RuntimeInstallerX64.exe retry="Run this setup again." ;;
  *) fail "no such mode: $mode" ;;
esac

make_work_folder
unset WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
# The server is also the proxy of Wine's internet client, which the installer downloads with.
serve_updates "$server_py"
export QUILLBOX_FAKE_BOOTSTRAPPER_LOG=$(winpath "$work/bootstrapper.log")
export QUILLBOX_FAKE_RUNTIME_DLL=$(winpath "$runtime_dll")

own_wine_prefix
installed=$(unix_path "$(windows_variable LOCALAPPDATA)\\Programs\\Quillbox\\quillbox.exe")
runs() { [ -f "$work/bootstrapper.log" ] && wc -l <"$work/bootstrapper.log" || echo 0; }
runtime_requests() { cat "$site/requests.jsonl" 2>/dev/null | grep -cE '"path": "http://runtime\.quillbox\.test' || true; }

# --- 1. Nothing to download ---
if [ "$mode" = downloadBootstrapper ]; then
  "$wine_run" "$setup" /S >/dev/null 2>&1
  status=$?
  [ "$status" -ne 0 ] || fail "the install succeeded without a web runtime (nothing to download)"
  [ ! -e "$installed" ] || fail "the program was installed without a web runtime"
  grep -qE '"path": "http://runtime\.quillbox\.test(:80)?/MicrosoftEdgeWebview2Setup\.exe"' "$site/requests.jsonl" 2>/dev/null ||
    fail "the installer did not ask for the bootstrapper at its build-time address"
  ok "no bootstrapper to download: the install ended with $status and installed nothing"
  cp "$bootstrapper" "$site/MicrosoftEdgeWebview2Setup.exe"
fi

# --- 2. The bootstrapper fails ---
QUILLBOX_FAKE_BOOTSTRAPPER_EXIT=5 "$wine_run" "$setup" /S >/dev/null 2>&1
status=$?
[ "$status" -ne 0 ] || fail "the install succeeded although the bootstrapper failed"
[ ! -e "$installed" ] || fail "the program was installed although the bootstrapper failed"
[ "$(runs)" -eq 1 ] || fail "the bootstrapper ran $(runs) times"
ok "the bootstrapper failed: the silent install ended with $status and installed nothing"
QUILLBOX_FAKE_BOOTSTRAPPER_EXIT=5 "$wine_run" "$setup" /P >/dev/null 2>&1 &
app_pid=$!
"$wine_run" "$box_probe" "Quillbox Setup" 60 >"$work/box" 2>&1 || { cat "$work/box"; fail "no message box when the bootstrapper failed"; }
import -window root "$screenshot" 2>/dev/null
"$wine_run" "$box_probe" "Quillbox Setup" 10 ok >/dev/null 2>&1 || fail "the message box's OK button"
wait_for_exit || fail "the installer did not end after its message box"
[ "$status" -ne 0 ] || fail "the passive install ended with 0 although the bootstrapper failed"
[ ! -e "$installed" ] || fail "the program was installed although the bootstrapper failed"
message=$(tr -d '\r' <"$work/box")
expected="Quillbox needs the Microsoft Edge WebView2 Runtime, which is not on this computer, and it could not be installed: its installer ended with code 5.

$retry"
[ "$message" = "$expected" ] || fail "the message box says: $message"
ok "passive, the install stopped with the message \"${message//$'\n'/ }\" and ended with $status"

# --- 3. The installer alone ---
"$wine_run" "$setup" /S >/dev/null 2>&1 || fail "the install ended with $?"
[ "$(runs)" -eq 3 ] || fail "the bootstrapper ran $(runs) times"
arguments=$(tail -n 1 "$work/bootstrapper.log" | tr -d '\r')
case "$arguments" in *"\\$runs_as\" /silent /install") ;; *) fail "the bootstrapper was run as: $arguments" ;; esac
[ -f "$installed" ] || fail "the program is not installed"
if [ "$mode" != downloadBootstrapper ]; then
  [ "$(runtime_requests)" -eq 0 ] || fail "the installer asked the network for the runtime although it carries it"
fi
ok "the installer ran the bootstrapper as: ${arguments##*\\}"
"$wine_run" "$installed" >"$work/run.out" 2>"$work/run.err" </dev/null &
app_pid=$!
"$wine_run" "$probe" Quillbox 60 >"$work/probe" 2>&1 || { cat "$work/probe" "$work/run.err"; fail "the program's window"; }
wait_for_exit || fail "the program did not end after its window closed"
[ "$status" -eq 0 ] || { cat "$work/run.err"; fail "the program ended with $status"; }
tr -d '\r' <"$work/probe" | grep -qx 'closed window' || { cat "$work/probe"; fail "the program did not find the runtime"; }
ok "the installed program started on the runtime the bootstrapper installed, and ended with 0"

# --- 4. Present: not installed again ---
"$wine_run" "$setup" /S >/dev/null 2>&1 || fail "the second install ended with $?"
[ "$(runs)" -eq 3 ] || fail "the installer ran the bootstrapper although the runtime is installed"
ok "with the runtime present the installer does not run the bootstrapper"
echo "PASS"
