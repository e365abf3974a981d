#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts quillbox.exe under Wine on the X display, waits until its window is mapped, checks it
# from the Windows side (window_probe), closes it and checks how the program ends.
# Usage: quillbox_smoke.sh WINE_RUN QUILLBOX_EXE WINDOW_PROBE_EXE [SCREENSHOT]
set -uo pipefail
wine_run=$1 exe=$2 probe=$3 screenshot=${4:-}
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

# The start-up update check goes to a closed port on this machine instead of the network.
export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 ALL_PROXY=http://127.0.0.1:9
unset NO_PROXY no_proxy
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
  echo "FAIL quillbox.exe did not end within 30 s of the close"
  exit 1
fi
# Raw: a line that ends in CR LF does not match.
stderr=$(grep -av '^wine: ' "$work/stderr" || true)
echo "exit code $status"
[ -n "$stderr" ] && printf 'stderr:\n%s\n' "$stderr"

[ "$probe_status" -eq 0 ] || exit 1
if grep -q '^closed dialog' "$work/probe"; then
  # No web runtime in Wine: the dialog, then the setup failure.
  expected='Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed'
  [ "$status" -eq 101 ] || { echo "FAIL expected exit code 101"; exit 1; }
  grep -qxF "$expected" <<<"$stderr" || { echo "FAIL expected the line: $expected"; exit 1; }
else
  [ "$status" -eq 0 ] || { echo "FAIL expected exit code 0 after closing the window"; exit 1; }
fi
echo "PASS"
