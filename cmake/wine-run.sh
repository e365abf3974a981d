#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine with quiet, non-interactive settings (CTest's emulator for
# the Windows cross-build). scripts/windows-build.sh --test sets up a fresh prefix first.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/quillbox-wineprefix}"
: "${WINEARCH:=win64}"
: "${WINEDEBUG:=-all,err+module}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winedbg.exe=d}"
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
exec wine "$@"
