#!/usr/bin/env bash
# Builds and runs every test twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages

configure_and_build release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATMACH_WERROR=ON
configure_and_build sanitize -DCMAKE_BUILD_TYPE=Debug -DSTATMACH_WERROR=ON -DSTATMACH_SANITIZE=ON
# ThreadSanitizer: only the tests that post from other threads, so the tree stays small.
cmake -S "$ROOT" -B "$ROOT/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATMACH_WERROR=ON -DSTATMACH_TSAN=ON \
    -DSTATMACH_BUILD_BENCH=OFF >/dev/null
cmake --build "$ROOT/build/tsan" -j "$(nproc)" --target thread_tests
configure_and_build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATMACH_WERROR=ON -DSTATMACH_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-suppressions.txt:print_suppressions=0"

echo "== tests: normal build =="
ctest --test-dir "$ROOT/build/release" --output-on-failure -j "$(nproc)"
echo "== the installed package and its example =="
"$ROOT/scripts/package_check.sh"
echo "== tests: sanitizer build =="
ctest --test-dir "$ROOT/build/sanitize" --output-on-failure -j "$(nproc)"

echo "== tests: ThreadSanitizer build (threads only) =="
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir "$ROOT/build/tsan" --output-on-failure -R '^Thread'

echo "== fuzzers: ${FUZZ_SECONDS:=15} s each =="
"$ROOT/scripts/fuzz.sh" "$FUZZ_SECONDS"
