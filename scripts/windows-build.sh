#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the Windows program with MinGW-w64; with --test also runs its tests under Wine in a
# fresh, private Wine prefix that is deleted afterwards. GUI tests need an X display (run this
# under xvfb-run, as scripts/test.sh does); without one they are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

jobs=$(nproc)
scripts/build-mingw-deps.sh

if [ "${1:-}" = "--test" ]; then
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-wine.XXXXXX")
  export WINEPREFIX="$prefix/prefix" WINEARCH=win64 WINEDEBUG=-all,err+module
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  mkdir -p "$WINEPREFIX"
  prefix_setup=
  cleanup() {
    [ -z "$prefix_setup" ] || wait "$prefix_setup" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    # wineserver -k returns before every Wine process has gone; wait, so the prefix can go.
    wineserver -w 2>/dev/null || true
    rm -rf "$prefix"
  }
  trap cleanup EXIT
  # The prefix is made while the build runs: booting Wine mostly waits.
  (
    # A persistent server for the whole run: each test process then starts warm.
    wineserver -p
    wine wineboot -i >/dev/null 2>&1
    # No window manager waits on window destruction, and a crash ends the process instead of
    # opening a debugger dialog.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  ) &
  prefix_setup=$!
fi

cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"

if [ "${1:-}" = "--test" ]; then
  wait "$prefix_setup"
  prefix_setup=
  ctest --preset windows -j"$jobs"
fi
echo "windows-build: done in $((SECONDS - start)) s"
