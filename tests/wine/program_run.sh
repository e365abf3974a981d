# SPDX-License-Identifier: MIT
# What the scripts that run the whole program share (the Wine scripts and the release test); sourced,
# not run. They are run with `set -u`.

fail() {
  echo "FAIL $1"
  exit 1
}
ok() { echo "ok   $1"; }

# Ends the run as skipped (77, the tests' SKIP_RETURN_CODE) where no X display can show the
# program's window.
needs_display() {
  if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: skipped"
    exit 77
  fi
}

# Makes the run's work folder, $work. At exit the program still running as $app_pid is stopped,
# the servers started with start_server end, the Wine prefix made with own_wine_prefix is shut
# down, and the work folder goes, with every FOLDER named here.
# Usage: make_work_folder [FOLDER...]
make_work_folder() {
  work=$(mktemp -d)
  app_pid=
  servers=()
  own_prefix=
  also_removed=("$@")
  trap end_run EXIT
}
end_run() {
  local fd
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  for fd in "${servers[@]}"; do exec {fd}>&-; done
  if [ -n "$own_prefix" ]; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
  fi
  rm -rf "$work" "${also_removed[@]}"
}

# A fresh Wine prefix of the run's own in the work folder, for a run that changes what a prefix
# holds; booted, with the X11 driver's Managed off (no window manager waits on the windows).
# Uses $wine_run.
own_wine_prefix() {
  export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"
  mkdir -p "$WINEPREFIX"
  own_prefix=1
  wineserver -p
  "$wine_run" wineboot -i >/dev/null 2>&1
  "$wine_run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}

# Starts a loopback test server from tools/ (python3 SCRIPT ARG...), its output in OUTPUT. It ends
# when its standard input, held open by this shell, closes at exit.
# Usage: start_server OUTPUT SCRIPT [ARG...]
start_server() {
  local output=$1 fd
  shift
  exec {fd}> >(exec python3 "$@" >"$output" 2>&1)
  servers+=("$fd")
}

# The port a server started with start_server announced ("PORT n") in OUTPUT, waited for up to
# 10 s; nothing if it did not. Usage: port=$(server_port OUTPUT)
server_port() {
  for _ in $(seq 1 100); do
    grep -q '^PORT ' "$1" 2>/dev/null && break
    sleep 0.1
  done
  awk '/^PORT /{print $2}' "$1"
}

# The update test server on the folder $work/site (as $site, its port as $port), which is also the
# only HTTP proxy, of the program and of Wine's internet client (which reads the lower-case name):
# the program reaches its compiled-in update address through it.
# Usage: serve_updates UPDATE_SERVER_PY
serve_updates() {
  site=$work/site
  mkdir -p "$site"
  start_server "$work/server.out" "$1" "$site"
  port=$(server_port "$work/server.out")
  [ -n "$port" ] || fail "the update server did not start"
  export HTTP_PROXY="http://127.0.0.1:$port" http_proxy="http://127.0.0.1:$port"
  unset HTTPS_PROXY ALL_PROXY NO_PROXY https_proxy all_proxy no_proxy
}

# The start-up update check goes to a closed port on this machine instead of the network.
proxy_to_closed_port() {
  export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 ALL_PROXY=http://127.0.0.1:9
  unset NO_PROXY no_proxy
}

# Signs INSTALLER as release VERSION and serves it as $site/$package with a manifest naming it, as
# a maker would, with the release tool $tool and the secret key $key (unprotected). MANIFEST_OPTION
# goes to the manifest command. Usage: serve_release VERSION INSTALLER [MANIFEST_OPTION...]
serve_release() {
  local version=$1 installer=$2
  shift 2
  cp "$installer" "$site/$package"
  "$wine_run" "$tool" sign --secret-key "$(winpath "$key")" --release-version "$version" --no-password \
    "$(winpath "$site/$package")" >"$work/sign.out" 2>&1 || { cat "$work/sign.out"; fail "signing"; }
  "$wine_run" "$tool" manifest --release-version "$version" "$@" \
    --platform windows-x86_64-nsis "http://updates.quillbox.test/$package" "$(winpath "$site/$package.sig")" \
    --output "$(winpath "$site/latest.json")" >"$work/manifest.out" 2>&1 || { cat "$work/manifest.out"; fail "the manifest"; }
}

# The program's own lines of an output file: Wine's loader notes and debug channels are not the
# program's.
own_lines() { grep -avE '^(wine: |[0-9a-f]{4}:(err|fixme|warn):)' "$1" || true; }

# A Unix path as Wine's Z: drive names it.
winpath() { printf 'Z:%s' "$(tr / '\\' <<<"$1")"; }

# What Wine makes of a Windows path and a Windows environment variable in the current prefix.
# Uses $wine_run.
unix_path() { "$wine_run" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_variable() { "$wine_run" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

# Puts the stand-in web runtime into FOLDER, where the runtime-folder variable can name it, and
# prints that value. Usage: stand_in_runtime RUNTIME_DLL FOLDER
stand_in_runtime() {
  mkdir -p "$2/EBWebView/x64"
  cp "$1" "$2/EBWebView/x64/EmbeddedBrowserWebView.dll"
  winpath "$2"
}

# Every program started from here on runs on the stand-in web runtime RUNTIME_DLL, put into the
# work folder. Usage: use_stand_in_runtime RUNTIME_DLL
use_stand_in_runtime() {
  WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=$(stand_in_runtime "$1" "$work/runtime")
  export WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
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

# Waits up to a minute for a line matching PATTERN in FILE, while the program ($app_pid) runs.
# Usage: wait_for_line PATTERN FILE
wait_for_line() {
  for _ in $(seq 1 600); do
    grep -aq "$1" "$2" && return 0
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -aq "$1" "$2"
}

# Waits up to a minute for the program an installer started again, among this prefix's processes
# only: a process whose command line matches PATTERN (pgrep -f). Its id lands in $relaunched_pid
# and its own argument vector in the array $argv (Wine gives a Windows process the arguments its
# command line parses into), shown as $shown. Usage: relaunched_program PATTERN
relaunched_program() {
  local pid
  relaunched_pid=
  for _ in $(seq 1 600); do
    for pid in $(pgrep -f "$1"); do
      tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
      relaunched_pid=$pid
    done
    [ -n "$relaunched_pid" ] && break
    sleep 0.1
  done
  [ -n "$relaunched_pid" ] || return 1
  # The vector's tail is padded with empty strings where Wine's loader had a longer one.
  mapfile -d '' -t argv <"/proc/$relaunched_pid/cmdline"
  while [ "${#argv[@]}" -gt 0 ] && [ -z "${argv[-1]}" ]; do unset 'argv[-1]'; done
  shown=$(printf '[%s] ' "${argv[@]}")
}

# Waits up to two minutes until the installed program INSTALLED is the file NEW, then finds the
# program the installer started again (relaunched_program) and checks its own argument vector:
# the installed program, then exactly the array $relaunch_args. WHO names the installer in the
# failure texts. Usage: expect_replaced_and_relaunched INSTALLED NEW WHO
expect_replaced_and_relaunched() {
  local installed=$1 new=$2 who=$3 i
  for _ in $(seq 1 1200); do
    cmp -s "$installed" "$new" && break
    sleep 0.1
  done
  cmp -s "$installed" "$new" || fail "$who did not replace A with B"
  relaunched_program 'Programs\\Quillbox\\quillbox\.exe' || fail "$who did not start the program again"
  case "${argv[0]}" in *'\Programs\Quillbox\quillbox.exe') ;; *) fail "the program started again is ${argv[0]}" ;; esac
  [ "${#argv[@]}" -eq $((1 + ${#relaunch_args[@]})) ] || fail "the program was started again as $shown"
  for i in "${!relaunch_args[@]}"; do
    [ "${argv[$((i + 1))]}" = "${relaunch_args[$i]}" ] || fail "the program was started again as $shown"
  done
}
