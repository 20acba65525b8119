#!/usr/bin/env bash
# Builds the libraries, the demo and the tools (not the tests and benchmarks:
# scripts/test.sh builds those) and runs the demo program. Extra arguments go
# to the demo.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages
configure_and_build release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATMACH_WERROR=ON --target programs
exec "$ROOT/build/release/demo/statmach-demo" "$@"
