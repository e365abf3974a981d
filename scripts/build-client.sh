#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the page client (client/) into OUT/dist: installs the pinned TypeScript compiler from
# the npm registry into OUT (by the lock file, only when it changed) and compiles the sources.
# With --check it also compiles the type tests (client/tests) without writing anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: build-client.sh OUT [--check]}
mkdir -p "$out"
out=$(cd "$out" && pwd)

if ! cmp -s "$root/client/package-lock.json" "$out/package-lock.json" || [ ! -x "$out/node_modules/.bin/tsc" ]; then
  cp "$root/client/package.json" "$root/client/package-lock.json" "$out/"
  (cd "$out" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
fi

rm -rf "$out/dist.tmp"
"$out/node_modules/.bin/tsc" -p "$root/client/tsconfig.json" --outDir "$out/dist.tmp"
rm -rf "$out/dist"
mv "$out/dist.tmp" "$out/dist"

if [ "${2:-}" = "--check" ]; then
  "$out/node_modules/.bin/tsc" -p "$root/client/tests/tsconfig.json"
fi
