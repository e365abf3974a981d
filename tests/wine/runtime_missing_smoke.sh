#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts quillbox.exe under Wine, where no web-view runtime is installed: the window appears, then
# the "Error" dialog; the dialog is dismissed from the keyboard as a user would, and the program
# must end with 101 and the setup failure on standard error. A screenshot of the display with the
# dialog open is left at SCREENSHOT for a look.
# Usage: runtime_missing_smoke.sh WINE_RUN QUILLBOX_EXE SCREENSHOT
set -uo pipefail
wine_run=$1 exe=$2 screenshot=$3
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

# No runtime may be found through the loader's overrides either.
unset WEBVIEW2_BROWSER_EXECUTABLE_FOLDER WEBVIEW2_RELEASE_CHANNELS WEBVIEW2_CHANNEL_SEARCH_KIND
# The start-up update check must not get that far, and would go to a closed port.
export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 ALL_PROXY=http://127.0.0.1:9
unset NO_PROXY no_proxy
"$wine_run" "$exe" >"$work/stdout" 2>"$work/stderr" </dev/null &
app_pid=$!

if ! window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Quillbox$' | head -n 1) || [ -z "$window" ]; then
  echo "FAIL the Quillbox window did not appear"
  tr -d '\r' <"$work/stderr"
  exit 1
fi
echo "window $window"
if ! dialog=$(timeout 60 xdotool search --sync --onlyvisible --name '^Error$' | head -n 1) || [ -z "$dialog" ]; then
  echo "FAIL the Error dialog did not appear"
  tr -d '\r' <"$work/stderr"
  exit 1
fi
echo "dialog $dialog"
xdotool getwindowgeometry "$dialog"
# The main window is still there while the dialog is open.
xdotool search --onlyvisible --name '^Quillbox$' >/dev/null || { echo "FAIL the window went before the dialog"; exit 1; }
sleep 1  # let the dialog paint
import -window root "$screenshot" && echo "screenshot $screenshot"

# Enter presses the dialog's default (OK) button.
xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
xdotool key --window "$dialog" Return

status=
for _ in $(seq 1 300); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid"
    status=$?
    app_pid=
    break
  fi
  sleep 0.1
done
if [ -z "$status" ]; then
  echo "FAIL quillbox.exe did not end within 30 s of pressing Enter in the dialog"
  exit 1
fi
stderr=$(tr -d '\r' <"$work/stderr" | grep -v '^wine: ' || true)
echo "exit code $status"
[ -n "$stderr" ] && printf 'stderr:\n%s\n' "$stderr"

expected='Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed'
[ "$status" -eq 101 ] || { echo "FAIL expected exit code 101"; exit 1; }
grep -qxF "$expected" <<<"$stderr" || { echo "FAIL expected the line: $expected"; exit 1; }
if xdotool search --onlyvisible --name '^Quillbox$' >/dev/null 2>&1; then
  echo "FAIL the window is still on the display"
  exit 1
fi
echo "PASS"
