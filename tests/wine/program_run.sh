# SPDX-License-Identifier: MIT
# What the Wine scripts that run the whole program share; sourced, not run.

# The program's own lines of an output file: Wine's loader notes and debug channels are not the
# program's.
own_lines() { grep -avE '^(wine: |[0-9a-f]{4}:(err|fixme|warn):)' "$1" || true; }

# A Unix path as Wine's Z: drive names it.
winpath() { printf 'Z:%s' "$(tr / '\\' <<<"$1")"; }

# Puts the stand-in web runtime into FOLDER, where the runtime-folder variable can name it, and
# prints that value. Usage: stand_in_runtime RUNTIME_DLL FOLDER
stand_in_runtime() {
  mkdir -p "$2/EBWebView/x64"
  cp "$1" "$2/EBWebView/x64/EmbeddedBrowserWebView.dll"
  winpath "$2"
}

# Waits up to N tenths of a second (default 600) for the program started in the background as
# $app_pid to end; its exit code lands in $status.
wait_for_exit() {
  for _ in $(seq 1 "${1:-600}"); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid"
      status=$?
      app_pid=
      return 0
    fi
    sleep 0.1
  done
  return 1
}
