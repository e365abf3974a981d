#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The exit codes of the installer hand-off as the Linux shell sees them through Wine: 0 after a
# hand-off (whatever the installer itself ends with), 3 with the error text after a failure.
# Usage: installer_handoff_exit_codes.sh WINE_RUN DRIVER_EXE FAKE_INSTALLER_EXE
set -uo pipefail
wine_run=$1 driver=$2 fake=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL $*"; exit 1; }

printf '#!/bin/sh\n' >"$work/unknown.bin"
"$wine_run" "$driver" "Z:$work/unknown.bin" -- >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" -eq 3 ] || fail "unknown package: exit code $status, expected 3"
grep -qx 'invalid updater binary format' <(tr -d '\r' <"$work/err") || fail "unknown package: $(cat "$work/err")"
echo "unknown package: exit code 3, 'invalid updater binary format'"

# The installer ends with 7; the program has handed over and ends with 0 all the same.
export QUILLBOX_FAKE_INSTALLER_RECORD="Z:$work/record.txt" QUILLBOX_FAKE_INSTALLER_EXIT=7
"$wine_run" "$driver" "Z:$fake" -- >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" -eq 0 ] || fail "installer package: exit code $status, expected 0: $(cat "$work/err")"
for _ in $(seq 1 300); do
  [ -f "$work/record.txt" ] && break
  sleep 0.1
done
[ -f "$work/record.txt" ] || fail "the installer was not started"
grep -qx 'parameters=/P /R /UPDATE /ARGS' "$work/record.txt" || fail "installer started with: $(cat "$work/record.txt")"
echo "installer package: exit code 0, installer started with /P /R /UPDATE /ARGS"

# The hand-off leaves its folder for the installer; this one is ours to remove.
program=$(sed -n 's/^program=//p' "$work/record.txt")
folder=$("$wine_run" winepath -u "$program" 2>/dev/null | tr -d '\r')
folder=$(dirname "$folder")
case $(basename "$folder") in
  Quillbox-2.0.0-updater-??????) rm -rf "$folder" ;;
  *) fail "unexpected installer folder: $folder" ;;
esac
echo "PASS"
