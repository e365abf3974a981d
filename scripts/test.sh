#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test suite: Linux (unit, integration, GUI under a private
# Xvfb) and the Windows cross-build (under Wine). Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
# A private display and session bus, so GUI tests never touch the user's desktop.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  dbus-run-session -- ctest --preset dev -j"$jobs"

# The Windows GUI tests need a display too (Wine's X11 driver).
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" scripts/windows-build.sh --test
