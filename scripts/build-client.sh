#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the page client (client/) into OUT/dist: installs the pinned TypeScript compiler from
# the npm registry into OUT (by the lock file, only when it changed) and compiles the sources.
# With --check it also compiles the type tests (client/tests) without writing anything. With
# --reference it writes only the API reference (the pinned typedoc) into OUT/reference and leaves
# OUT/dist alone, so that it can run while others copy the built module.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: build-client.sh OUT [--check] [--reference]}
shift
check=0
reference=0
for option in "$@"; do
  case $option in
    --check) check=1 ;;
    --reference) reference=1 ;;
    *) echo "build-client.sh: unknown option $option" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

if ! cmp -s "$root/client/package-lock.json" "$out/package-lock.json" || [ ! -x "$out/node_modules/.bin/tsc" ] ||
   [ ! -x "$out/node_modules/.bin/typedoc" ]; then
  cp "$root/client/package.json" "$root/client/package-lock.json" "$out/"
  (cd "$out" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
fi

if [ "$reference" = 0 ]; then
  rm -rf "$out/dist.tmp"
  "$out/node_modules/.bin/tsc" -p "$root/client/tsconfig.json" --outDir "$out/dist.tmp"
  rm -rf "$out/dist"
  mv "$out/dist.tmp" "$out/dist"
fi

if [ "$check" = 1 ]; then
  "$out/node_modules/.bin/tsc" -p "$root/client/tests/tsconfig.json"
fi

if [ "$reference" = 1 ]; then
  # Every exported declaration must have its summary: typedoc's warnings fail the build.
  rm -rf "$out/reference.tmp"
  (cd "$root/client" && "$out/node_modules/.bin/typedoc" --options typedoc.json --out "$out/reference.tmp" --logLevel Warn)
  rm -rf "$out/reference"
  mv "$out/reference.tmp" "$out/reference"
fi
