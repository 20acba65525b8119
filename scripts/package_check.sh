#!/usr/bin/env bash
# Installs the release tree into a temporary prefix, builds the example
# against that prefix alone (not the build tree) and runs it headless,
# checking the road it prints; then builds a consumer whose form has an error
# in its diagram, which statmach_check_forms must fail with FILE:LINE: lines.
# Needs the release tree (scripts/test.sh builds it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cmake --install "$ROOT/build/release" --prefix "$WORK/prefix" >/dev/null
cmake -S "$ROOT/examples/traffic-light" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_PREFIX_PATH="$WORK/prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$WORK/build" >"$WORK/build.log" || { echo "FAIL: the example did not build"; cat "$WORK/build.log"; exit 1; }
grep -q "Checking the diagrams of crossing.dfm" "$WORK/build.log" || { echo "FAIL: the example's form was not checked"; cat "$WORK/build.log"; exit 1; }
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

# A consumer whose decision has no false branch: its build must fail, naming
# the form's line, and must not build the program.
mkdir -p "$WORK/bad"
cat >"$WORK/bad/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(bad_diagram LANGUAGES CXX)
find_package(Statmach CONFIG REQUIRED)
add_executable(bad main.cpp)
statmach_check_forms(bad bad.dfm)
EOF
echo 'int main() { return 0; }' >"$WORK/bad/main.cpp"
cat >"$WORK/bad/bad.dfm" <<'EOF'
object Bad: TForm
  object Machine: TStateMachine
    Width = 300
    Height = 200
    object Start: TStateStart
      Left = 10
      Top = 10
      DefaultTransition = Ask
    end
    object Ask: TStateBoolean
      Left = 100
      Top = 10
      TrueState = Done
      DefaultState = False
    end
    object Done: TStateStop
      Left = 190
      Top = 10
    end
  end
end
EOF
cmake -S "$WORK/bad" -B "$WORK/bad-build" -G Ninja -DCMAKE_PREFIX_PATH="$WORK/prefix" \
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
if cmake --build "$WORK/bad-build" >"$WORK/bad.log" 2>&1; then
    echo "FAIL: a form with an error in its diagram built"; cat "$WORK/bad.log"; exit 1
fi
grep -q "bad.dfm:10: error: Ask: .*\[missing-branch\]" "$WORK/bad.log" || { echo "FAIL: the failed build does not name the form's line"; cat "$WORK/bad.log"; exit 1; }
[ ! -e "$WORK/bad-build/bad" ] || { echo "FAIL: the program was built in spite of the error"; exit 1; }
echo "package: installed, the example built against the installed package (its forms checked, its designed form through statmach_add_forms) and ran its roads; a form with an error failed its consumer's build"
