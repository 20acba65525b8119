#!/usr/bin/env bash
# Builds everything and runs the demo program. Extra arguments go to the demo.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages
configure_and_build release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATMACH_WERROR=ON
exec "$ROOT/build/release/demo/statmach-demo" "$@"
