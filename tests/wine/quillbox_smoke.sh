#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts quillbox.exe under Wine on the X display, waits until its window is mapped, checks it
# from the Windows side (window_probe), closes it and checks how the program ends.
# Usage: quillbox_smoke.sh WINE_RUN QUILLBOX_EXE WINDOW_PROBE_EXE [SCREENSHOT]
set -uo pipefail
source "$(dirname "$0")/program_run.sh"
wine_run=$1 exe=$2 probe=$3 screenshot=${4:-}
needs_display
make_work_folder
proxy_to_closed_port
"$wine_run" "$exe" >"$work/stdout" 2>"$work/stderr" </dev/null &
app_pid=$!

if ! window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quillbox$' | head -n 1) || [ -z "$window" ]; then
  echo "FAIL the Quillbox window did not appear on the display"
  cat "$work/stderr"
  exit 1
fi
echo "mapped X window $window"
xdotool getwindowgeometry "$window"
# Without a web runtime the error dialog follows; a picture of it is kept for a look.
if [ -n "$screenshot" ] && dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Error$' | head -n 1) &&
   [ -n "$dialog" ]; then
  sleep 1  # let it paint
  import -window root "$screenshot" && echo "screenshot of the error dialog: $screenshot"
fi

"$wine_run" "$probe" Quillbox 30 >"$work/probe" 2>&1
probe_status=$?
tr -d '\r' <"$work/probe"

wait_for_exit 300 || fail "quillbox.exe did not end within 30 s of the close"
# Raw: a line that ends in CR LF does not match.
stderr=$(grep -av '^wine: ' "$work/stderr" || true)
echo "exit code $status"
[ -n "$stderr" ] && printf 'stderr:\n%s\n' "$stderr"

[ "$probe_status" -eq 0 ] || exit 1
if grep -q '^closed dialog' "$work/probe"; then
  # No web runtime in Wine: the dialog, then the setup failure.
  expected='Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed'
  [ "$status" -eq 101 ] || fail "expected exit code 101"
  grep -qxF "$expected" <<<"$stderr" || fail "expected the line: $expected"
else
  [ "$status" -eq 0 ] || fail "expected exit code 0 after closing the window"
fi
echo "PASS"
