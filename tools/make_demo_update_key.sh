#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the demo application's update fixtures in examples/demo-update/: a DEMO-ONLY minisign
# key pair without a password, a small stand-in package and its signature. The secret key is
# committed only because it signs nothing but this stand-in; it must never sign a release, and
# only the `demo` preset builds a program that trusts it. Needs Debian's minisign.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/examples/demo-update"
mkdir -p "$out"
cd "$out"
rm -f ./*.minisig ./*.pub ./*.key ./*.b64 ./*.txt

minisign -G -W -f -p demo-only.pub -s demo-only-DO-NOT-USE.key \
  -c "DEMO-ONLY quillbox key, never signs releases" >/dev/null
printf 'Stand-in package of the demo update 1.1.0. It is not a program and nothing installs it.\n' \
  > quillbox-demo-1.1.0.txt
minisign -S -s demo-only-DO-NOT-USE.key -m quillbox-demo-1.1.0.txt -x quillbox-demo-1.1.0.txt.minisig \
  -t "timestamp:1767225600	file:quillbox-demo-1.1.0.txt	demo only" >/dev/null
minisign -V -p demo-only.pub -m quillbox-demo-1.1.0.txt -x quillbox-demo-1.1.0.txt.minisig -q
# The value the demo preset gives QUILLBOX_UPDATER_PUBKEY (base64 of the public-key file).
base64 -w0 demo-only.pub > demo-only.pub.b64
echo "demo update fixtures written to $out; put $(cat demo-only.pub.b64) into the demo preset"
