#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quillbox.exe under Wine on the stand-in runtime, started a second time while the first start
# runs: the second ends with 0 by itself, the first start's window comes to the foreground, and
# it stays the program's only window; the first start then ends with 0 when it is closed.
# Usage: quillbox_second_start.sh WINE_RUN QUILLBOX_EXE INSTANCE_PROBE_EXE FAKE_RUNTIME_DLL
set -uo pipefail
source "$(dirname "$0")/program_run.sh"
wine_run=$1 exe=$2 probe=$3 runtime_dll=$4
needs_display
make_work_folder
# The update check fails at once against a closed port; the window is what counts here.
proxy_to_closed_port
use_stand_in_runtime "$runtime_dll"

"$wine_run" "$exe" >"$work/out" 2>"$work/err" </dev/null &
app_pid=$!
"$wine_run" "$probe" "$(winpath "$exe")" 60 >"$work/probe" 2>&1
probe_status=$?
cat "$work/probe"
[ "$probe_status" -eq 0 ] || fail "the second start"
wait_for_exit || fail "the first start did not end after its window closed"
[ "$status" -eq 0 ] || { cat "$work/err"; fail "the first start ended with $status"; }
echo "PASS"
