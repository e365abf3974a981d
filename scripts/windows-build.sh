#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the Windows program with MinGW-w64; with --test also runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"

if [ "${1:-}" = "--test" ]; then
  prefix=$(mktemp -d /tmp/quillbox-wine.XXXXXX)
  export WINEPREFIX="$prefix/prefix" WINEARCH=win64 WINEDEBUG=-all,err+module
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  mkdir -p "$WINEPREFIX"
  cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$prefix"; }
  trap cleanup EXIT
  wineserver -p
  wine wineboot -i >/dev/null 2>&1
  ctest --preset windows -j"$jobs"
fi
