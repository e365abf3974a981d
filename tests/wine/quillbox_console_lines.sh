#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quillbox.exe under Wine, its console lines as raw bytes: each ends in a bare line feed. First
# with no web runtime (the setup failure), then on the stand-in runtime, where the start-up update
# check runs and fails against a closed port. Nothing is normalised before comparing.
# Usage: quillbox_console_lines.sh WINE_RUN QUILLBOX_EXE WINDOW_PROBE_EXE FAKE_RUNTIME_DLL
set -uo pipefail
source "$(dirname "$0")/program_run.sh"
wine_run=$1 exe=$2 probe=$3 runtime_dll=$4
needs_display
make_work_folder
proxy_to_closed_port

# 1. No web runtime: the window, the dialog, then the one diagnostic line.
"$wine_run" "$exe" >"$work/out1" 2>"$work/err1" </dev/null &
app_pid=$!
"$wine_run" "$probe" Quillbox 60 >"$work/probe1" 2>&1 || { cat "$work/probe1"; fail "the first run's window"; }
wait_for_exit || fail "quillbox.exe did not end"
[ "$status" -eq 101 ] || fail "expected exit code 101, got $status"
printf 'Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed\n' >"$work/want1"
own_lines "$work/err1" >"$work/have1"
if ! cmp -s "$work/want1" "$work/have1"; then
  echo "standard error, byte by byte:"; od -c "$work/have1" | head -20
  fail "the setup failure line is not exactly the text and one line feed"
fi
echo "ok   setup failure line ends in LF only"

# 2. On the stand-in runtime: the window stays, and the update check reports its failure.
WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=$(stand_in_runtime "$runtime_dll" "$work/runtime") \
  "$wine_run" "$exe" >"$work/out2" 2>"$work/err2" </dev/null &
app_pid=$!
wait_for_line '^Update check error: ' "$work/err2" || { cat "$work/err2"; fail "no update check line"; }
"$wine_run" "$probe" Quillbox 60 >"$work/probe2" 2>&1 || { cat "$work/probe2"; fail "the second run's window"; }
wait_for_exit || fail "quillbox.exe did not end after its window closed"
[ "$status" -eq 0 ] || { cat "$work/err2"; fail "expected exit code 0, got $status"; }
own_lines "$work/err2" >"$work/have2"
[ "$(grep -ac '^Update check error: ' "$work/have2")" -eq 1 ] || fail "one update check line expected"
if LC_ALL=C grep -aq $'\r' "$work/have2" "$work/out2"; then
  echo "standard error, byte by byte:"; od -c "$work/have2" | head -20
  fail "a console line carries a carriage return"
fi
[ "$(tail -c 1 "$work/have2" | od -An -c | tr -d ' ')" = '\n' ] || fail "the last line does not end in a line feed"
echo "ok   update check line ends in LF only: $(head -n 1 "$work/have2")"
echo "PASS"
