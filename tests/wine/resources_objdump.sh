#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The resource directory of quillbox.exe as objdump shows it: icons, the icon group, the version
# block and the manifest are present; and the PE header's subsystem and main-thread stack.
# Usage: resources_objdump.sh OBJDUMP QUILLBOX_EXE
set -euo pipefail
dump=$("$1" -p "$2")
resources=$(sed -n '/The .rsrc Resource Directory section/,$p' <<<"$dump")
# binutils prints the directory as nested tables: type entries one level in, name entries two.
types=$(sed -nE 's/^[0-9a-f]+   Entry: ID: 0x0*([0-9a-f]+),.*/\1/p' <<<"$resources")
names=$(sed -nE 's/^[0-9a-f]+     Entry: ID: 0x0*([0-9a-f]+),.*/\1/p' <<<"$resources")
fail=0
check() {  # label, list, hex id
  if grep -qx "$3" <<<"$2"; then echo "ok   $1"; else echo "FAIL $1 missing"; fail=1; fi
}
check "icon images (type 3)" "$types" 3
check "icon group (type 14)" "$types" e
check "version block (type 16)" "$types" 10
check "manifest (type 24)" "$types" 18
check "icon group id 32512" "$names" 7f00
grep -q "Subsystem		00000002" <<<"$dump" && echo "ok   GUI subsystem" || { echo "FAIL not a GUI program"; fail=1; }
# The main thread reserves 1 MiB of stack (1,048,576 bytes), not the linker's default.
reserve=$(sed -nE 's/^SizeOfStackReserve[[:space:]]+([0-9a-fA-F]+)$/\1/p' <<<"$dump")
if [ -n "$reserve" ] && [ $((16#$reserve)) -eq 1048576 ]; then
  echo "ok   main-thread stack reserve 1048576"
else
  echo "FAIL main-thread stack reserve is ${reserve:-missing} (hex), not 1048576"; fail=1
fi
exit $fail
