#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the minisign test fixtures in tests/data/minisign/: two TEST-ONLY key pairs without a
# password, two small files, and signatures of each file in the prehashed ("ED", the default) and
# the legacy ("Ed", -l) form. The secret keys are committed only because they sign nothing but
# these fixtures; they must never sign a release. Needs Debian's minisign.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/tests/data/minisign"
mkdir -p "$out"
cd "$out"
rm -f ./*.minisig ./*.pub ./*.key

minisign -G -W -f -p test-only.pub -s test-only-DO-NOT-USE.key \
  -c "TEST-ONLY quillbox fixture key, never signs releases" >/dev/null
minisign -G -W -f -p other-test-only.pub -s other-test-only-DO-NOT-USE.key \
  -c "TEST-ONLY second quillbox fixture key" >/dev/null

printf 'Quillbox test package\n' > small.txt
# 300 KB of varied bytes, well past the 64 KiB that some Ed25519 implementations cannot take whole.
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7919 + i // 251) % 256 for i in range(300000)))' > payload.bin

for file in small.txt payload.bin; do
  minisign -S -s test-only-DO-NOT-USE.key -m "$file" -x "$file.minisig" \
    -t "timestamp:1700000000	file:$file	prehashed" >/dev/null
  minisign -S -l -s test-only-DO-NOT-USE.key -m "$file" -x "$file.legacy.minisig" \
    -t "timestamp:1700000000	file:$file	legacy" >/dev/null
  minisign -S -s other-test-only-DO-NOT-USE.key -m "$file" -x "$file.other-key.minisig" \
    -t "timestamp:1700000000	file:$file	other key" >/dev/null
  minisign -V -p test-only.pub -m "$file" -x "$file.minisig" -q
  minisign -V -p test-only.pub -m "$file" -x "$file.legacy.minisig" -q
done
echo "fixtures written to $out"
