#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quillbox.exe under Wine on the stand-in runtime, started a second time while the first start
# runs: the second ends with 0 by itself, the first start's window comes to the foreground, and
# it stays the program's only window; the first start then ends with 0 when it is closed.
# Usage: quillbox_second_start.sh WINE_RUN QUILLBOX_EXE INSTANCE_PROBE_EXE FAKE_RUNTIME_DLL
set -uo pipefail
wine_run=$1 exe=$2 probe=$3 runtime_dll=$4
if [ -z "${DISPLAY:-}" ]; then
  echo "no X display: skipped"
  exit 77
fi
work=$(mktemp -d)
app_pid=
finish() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL $1"
  exit 1
}
# The update check fails at once against a closed port; the window is what counts here.
export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 ALL_PROXY=http://127.0.0.1:9
unset NO_PROXY no_proxy

source "$(dirname "$0")/program_run.sh"
WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=$(stand_in_runtime "$runtime_dll" "$work/runtime")
export WEBVIEW2_BROWSER_EXECUTABLE_FOLDER

"$wine_run" "$exe" >"$work/out" 2>"$work/err" </dev/null &
app_pid=$!
"$wine_run" "$probe" "$(winpath "$exe")" 60 >"$work/probe" 2>&1
probe_status=$?
cat "$work/probe"
[ "$probe_status" -eq 0 ] || fail "the second start"
wait_for_exit || fail "the first start did not end after its window closed"
[ "$status" -eq 0 ] || { cat "$work/err"; fail "the first start ended with $status"; }
echo "PASS"
