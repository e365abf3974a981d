#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The resource directory of quillbox.exe as objdump shows it: icons, the icon group, the version
# block and the manifest are present. Usage: resources_objdump.sh OBJDUMP QUILLBOX_EXE
set -euo pipefail
dump=$("$1" -p "$2")
resources=$(sed -n '/The .rsrc Resource Directory section/,$p' <<<"$dump")
fail=0
for entry in "Type: 3 " "Type: 14 " "Type: 16 " "Type: 24 " "Name ID: 32512"; do
  if grep -q "$entry" <<<"$resources"; then
    echo "ok   $entry"
  else
    echo "FAIL $entry missing"
    fail=1
  fi
done
grep -q "Subsystem		00000002" <<<"$dump" && echo "ok   GUI subsystem" || { echo "FAIL not a GUI program"; fail=1; }
exit $fail
