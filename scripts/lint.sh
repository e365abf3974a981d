#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Static checks of the C++ sources. cppcheck (always) fails on any finding that
# tests/lint/cppcheck.supp does not explain. With --tidy also clang-tidy with the checks of
# .clang-tidy over the dev build's compile commands (slower: minutes on few cores); with --format
# it fails when a source differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cppcheck --quiet --error-exitcode=1 --inline-suppr -j"$jobs" --std=c++20 --language=c++ -I src \
  --enable=warning,performance,portability --suppressions-list=<(grep -v "^#" tests/lint/cppcheck.supp | grep -v "^$") \
  src
echo "lint: cppcheck found nothing"

for arg in "$@"; do
  case "$arg" in
    --tidy)
      [ -f build/dev/compile_commands.json ] || cmake --preset dev >/dev/null
      run-clang-tidy -quiet -p build/dev -j"$jobs" "$PWD/src/" >build/clang-tidy.log 2>&1 ||
        { grep -E 'warning:|error:' build/clang-tidy.log | sort -u; exit 1; }
      if grep -qE 'warning:|error:' build/clang-tidy.log; then
        grep -E 'warning:|error:' build/clang-tidy.log | sort -u
        exit 1
      fi
      echo "lint: clang-tidy found nothing"
      ;;
    --format)
      git ls-files '*.cpp' '*.hpp' '*.c' '*.h' | xargs clang-format --dry-run --Werror
      echo "lint: every source is formatted"
      ;;
    *) echo "lint: unknown option $arg" >&2; exit 2 ;;
  esac
done
