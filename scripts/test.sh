#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test suite: Linux (unit, integration, GUI under a private
# Xvfb) and the Windows cross-build (under Wine). Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_start=$SECONDS
times=()
# Records how long the stage that just ended took; all of them are printed at the end.
stage_done() {
  times+=("$1 $((SECONDS - stage_start)) s")
  stage_start=$SECONDS
}

scripts/install-deps.sh
stage_done "dependencies"

jobs=$(nproc)

# The MinGW builds of libsodium and libzip (cached) are made beside the Linux build, at the
# lowest priority: they take the time the Linux build and its tests leave idle.
nice -n 19 scripts/build-mingw-deps.sh &
mingw_deps=$!

# Static checks first: they take seconds and name the line.
scripts/lint.sh
stage_done "lint"

cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
# A private display and session bus, so GUI tests never touch the user's desktop.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  dbus-run-session -- ctest --preset dev -j"$jobs"
stage_done "linux"

# The unit and integration suites again under AddressSanitizer and UndefinedBehaviorSanitizer with
# leak checking, then the bridge's thread-safety tests under ThreadSanitizer. Only the test
# programs of those labels are built. Leaks inside system libraries are suppressed by
# tests/sanitizers/lsan.supp (see there); none of ours are.
sanitizer_env=(
  "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1"
  "LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1"
)
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs" --target quillbox_tests_unit quillbox_tests_integration
env "${sanitizer_env[@]}" xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  dbus-run-session -- ctest --preset asan -j"$jobs" -L 'unit|integration'
stage_done "asan"
# This stage also compiles every source of the program one by one (the others batch them), so a
# file that builds only thanks to what its batch neighbours include or define fails here.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs" --target quillbox_tests_concurrency quillbox
env "${sanitizer_env[@]}" ctest --preset tsan -j"$jobs" -L concurrency
stage_done "tsan"

wait "$mingw_deps"
# The Windows GUI tests need a display too (Wine's X11 driver).
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" scripts/windows-build.sh --test
stage_done "windows"
# The release command as a maker runs it, with keys and certificates made for the run: refused
# inputs, an Authenticode-signed pre-release installed and started under Wine, a release for
# another web host, and a second build of it that must give the same bytes.
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  tests/release/release_command_test.sh build/dev/tools/release/quillbox-release build/windows
stage_done "release"
printf 'test.sh stage time: %s\n' "${times[@]}"
