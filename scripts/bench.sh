#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the bench preset and runs every benchmark, then prints the measures that have a target
# and then those that only inform. Each measure is compared with a baseline measured in the same
# run; the bridge's baseline is the engine's own floor (bench/floor_webview.c; see
# bench/README.md). GUI parts run under a private Xvfb and session bus when there is no display.
#   --quick   idle memory after 5 s instead of 60 s, fewer rounds (for development)
# Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
  esac
done

port=${QUILLBOX_BENCH_PORT:-18650}
build=${QUILLBOX_BENCH_BUILD:-build/h-bench}
# The programs are started from other folders: the build folder as an absolute path.
case "$build" in
  /*) ;;
  *) build=$PWD/$build ;;
esac
launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# quillbox is built against a page that the start-up benchmark serves on loopback.
cmake -S . -B "$build" --preset bench "${launchers[@]}" \
  -DQUILLBOX_FRONTEND_URL="http://127.0.0.1:$port/startup.html" \
  -DQUILLBOX_UPDATE_ENDPOINTS="http://127.0.0.1:$port/latest.json" \
  -DQUILLBOX_UPDATER_INSECURE_TRANSPORT=ON >/dev/null
work=$(mktemp -d /tmp/quillbox-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "== build ($build)" >&2
if ! nice cmake --build "$build" -j"$(nproc)" --target quillbox baseline_webview window_alone window_alone_gtk floor_webview webview_bridge_probe \
  bench_webview_bridge bench_update_download bench_startup bench_scheme_request >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  exit 1
fi
rows="$work/rows.tsv"
: >"$rows"
bin="$build/bench"

rounds=5
# Each bridge round runs every page in a fresh process, and from one process to the next a 1 MiB
# reply moves by a quarter: ten rounds pool enough processes for the rows to settle (five still
# let the 1 MiB channel row swing by 0.06 from one run to the next).
bridge_rounds=10
startup_flags=()
if [ "$quick" = 1 ]; then
  rounds=3
  bridge_rounds=1
  startup_flags=(--quick)
fi

# Runs one benchmark program, keeps its ROW lines and shows the rest of its output on stderr.
run_bench() {
  local name=$1
  shift
  echo "== $name" >&2
  local status=0
  "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  grep '^ROW' "$work/$name.out" >>"$rows" || true
  grep -v '^ROW' "$work/$name.out" >&2 || true
  if [ "$status" != 0 ]; then
    echo "$name exited with $status; its stderr:" >&2
    tail -n 20 "$work/$name.err" >&2
    if ! grep -q '^ROW' "$work/$name.out"; then
      printf 'ROW\t%s\texited with %s\t-\t-\t-\tFAIL\n' "$name" "$status" >>"$rows"
    fi
  fi
}

# A private display and session bus when there is none, so nothing touches the user's desktop.
gui=()
if [ -z "${DISPLAY:-}" ]; then
  gui=(xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session --)
fi

# The host's own cost of one scheme request (Google Benchmark; informational).
run_bench bench_scheme_request "$bin/bench_scheme_request" --benchmark_min_time=0.5
sed -n 's/^BM_\([A-Za-z_]*\)[^ ]* *\([0-9.]* [a-z]*\) .*/ROW\thost scheme request (\1)\t\2\t-\t-\t-\tinfo/p' \
  "$work/bench_scheme_request.out" >>"$rows" || true

run_bench update_download "$bin/bench_update_download" "$work/update" --rounds "$rounds"
run_bench webview_bridge "${gui[@]}" "$bin/bench_webview_bridge" "$bin/webview_bridge_probe" "$bin/floor_webview" \
  "$PWD/bench/pages" "$work/bridge" --rounds "$bridge_rounds"
run_bench startup "${gui[@]}" "$bin/bench_startup" "$build/src/app/quillbox" "$bin/baseline_webview" "$bin/window_alone" "$work/startup" \
  --port "$port" --rounds "$rounds" "${startup_flags[@]}"

# The measures with a target first (each a ratio against its baseline, mostly the engine's own
# floor), then those that only inform.
table() {
  {
    printf 'measure\tvalue\tbaseline\tratio\ttarget\tresult\n'
    cut -f2-
  } | column -t -s $'\t'
}
echo
echo "Targets"
grep -v $'\tinfo$' "$rows" | table
echo
echo "Information"
grep $'\tinfo$' "$rows" | table
if grep -q $'\tFAIL$' "$rows"; then
  echo
  echo "Some targets were missed (FAIL rows above)."
fi
