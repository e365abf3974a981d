#!/bin/sh
# Runs a Windows test program under Wine with quiet, non-interactive settings.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/quillbox-wineprefix}"
: "${WINEARCH:=win64}"
: "${WINEDEBUG:=-all,err+module}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winedbg.exe=d}"
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
exec wine "$@"
