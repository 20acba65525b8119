#!/usr/bin/env bash
# Installs the release tree into a temporary prefix, builds the example
# against that prefix alone (not the build tree) and runs it headless,
# checking the road it prints. Needs the release tree (scripts/test.sh builds it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cmake --install "$ROOT/build/release" --prefix "$WORK/prefix" >/dev/null
cmake -S "$ROOT/examples/traffic-light" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_PREFIX_PATH="$WORK/prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$WORK/build" >/dev/null
"$WORK/build/traffic-light" --headless --coverage "$WORK/light.cov" >"$WORK/road" 2>"$WORK/summary"
expected="Red
Pedestrian waiting?
Red and amber
Green
Amber
Red
Pedestrian waiting?
Walk signal
Red and amber
Green
Amber
Button pressed
Walk
Done"
if [ "$(cat "$WORK/road")" != "$expected" ]; then
    echo "FAIL: the example's road is not the traffic light's"; diff <(echo "$expected") "$WORK/road" || true
    exit 1
fi
grep -q '^form TrafficLight$' "$WORK/light.cov" && grep -q '^state Walk 1$' "$WORK/light.cov" || { echo "FAIL: the example's coverage"; cat "$WORK/light.cov"; exit 1; }
grep -q '^States 6 of 6 entered' "$WORK/summary" || { echo "FAIL: the example's coverage summary"; cat "$WORK/summary"; exit 1; }
# The designed form, built through statmach_add_forms from the installed package:
# its handlers are bound by reading the embedded form.
"$WORK/build/crosswalk" --headless >"$WORK/crossing" || { echo "FAIL: the example's designed form did not run"; exit 1; }
expected="Wait
Anyone waiting? yes
Walk
Wait
Anyone waiting? yes
Walk
Wait
Anyone waiting? no"
if [ "$(cat "$WORK/crossing")" != "$expected" ]; then
    echo "FAIL: the designed crosswalk's road"; diff <(echo "$expected") "$WORK/crossing" || true
    exit 1
fi
PKG_CONFIG_PATH="$WORK/prefix/lib/pkgconfig" pkg-config --exists statmach || { echo "FAIL: statmach.pc"; exit 1; }
echo "package: installed, the example built against the installed package (its designed form through statmach_add_forms) and ran its roads"
