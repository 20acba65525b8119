#!/usr/bin/env bash
# Builds and runs every test twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages

configure_and_build release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATMACH_WERROR=ON
configure_and_build sanitize -DCMAKE_BUILD_TYPE=Debug -DSTATMACH_WERROR=ON -DSTATMACH_SANITIZE=ON
configure_and_build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATMACH_WERROR=ON -DSTATMACH_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== tests: normal build =="
ctest --test-dir "$ROOT/build/release" --output-on-failure -j "$(nproc)"
echo "== the installed package and its example =="
"$ROOT/scripts/package_check.sh"
echo "== tests: sanitizer build =="
ctest --test-dir "$ROOT/build/sanitize" --output-on-failure -j "$(nproc)"

echo "== fuzzers: ${FUZZ_SECONDS:=15} s each =="
"$ROOT/scripts/fuzz.sh" "$FUZZ_SECONDS"
