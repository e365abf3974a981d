#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Static checks of the C++ sources (scripts/install-deps.sh --lint installs clang-tidy and
# clang-format). cppcheck (always) fails on any finding that
# tests/lint/cppcheck.supp does not explain. With --tidy also clang-tidy with the checks of
# .clang-tidy over the sources of the Linux program (slower: minutes on few cores); with --format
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
      # The ThreadSanitizer build compiles each source on its own (no batches), which is what
      # clang-tidy needs; its generated headers must exist. Left out: what links a test's
      # precompiled header, and the files that include the context thread's std::source_location, which clang-tidy 14
      # cannot parse with GCC 12's library.
      cmake --preset tsan >/dev/null
      cmake --build --preset tsan -j"$jobs" --target quillbox >/dev/null
      mkdir -p build/lint
      python3 - "$PWD" <<'PY'
import json, sys
root = sys.argv[1]
entries = json.load(open(f"{root}/build/tsan/compile_commands.json"))
keep = [e for e in entries
        if e["file"].startswith(f"{root}/src/") and "cmake_pch" not in e["command"]
        and "context_thread.hpp" not in open(e["file"]).read()]
json.dump(keep, open(f"{root}/build/lint/compile_commands.json", "w"))
PY
      run-clang-tidy -quiet -p build/lint -j"$jobs" >build/clang-tidy.log 2>&1 ||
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
