#!/usr/bin/env bash
# Installs the project into temporary prefixes and builds programs against
# each prefix alone (not the build tree), as a user does:
#   - static libraries (the release tree): the example with CMake and no C++
#     standard of its own, its forms checked and its designed form built;
#     README's hello program with CMake, COMPONENTS headless, while SDL2
#     cannot be found at all, linked without SDL2; the same program with
#     pkg-config alone, after the prefix has moved; a form with an error in
#     its diagram, which must fail its consumer's build with FILE:LINE: lines.
#   - shared libraries (build/shared, BUILD_SHARED_LIBS=ON, only the libraries
#     and the tools the package exports are built there): the example and
#     the hello program with pkg-config again.
# Needs the release tree (scripts/test.sh builds it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
CONSUMER=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
# The example is built as README shows it, with CMake's default generator (Make).
EXAMPLE=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
fail() { echo "FAIL: $1"; [ $# -lt 2 ] || cat "$2"; exit 1; }
WATCHED=""  # said when the designer of the build tree watched the example live

# The blocks of a page marked for this check (tests/docs/DocBlocksTest.cpp
# keeps each mark read here): page_block PAGE MARK prints every block after a
# line `<!-- package_check: MARK -->`, in order.
page_block() {
    awk -v want="<!-- package_check: $2 -->" '
        $0 == want { found = 1; next }
        found == 1 && /^```/ { found = 2; next }
        found == 2 && /^```/ { found = 0; next }
        found == 2 { print }' "$ROOT/$1"
}
# README's hello program and its CMakeLists.txt, exactly as README shows them.
mkdir -p "$WORK/hello"
page_block README.md hello.cpp >"$WORK/hello/hello.cpp"
page_block README.md CMakeLists.txt >"$WORK/hello/CMakeLists.txt"
[ -s "$WORK/hello/hello.cpp" ] && [ -s "$WORK/hello/CMakeLists.txt" ] || fail "README has no hello program to build"
HELLO_OUT="$(page_block README.md hello.out)"
[ -n "$HELLO_OUT" ] || fail "README does not say what the hello program prints"

# check_example PREFIX [SOURCE]: builds the traffic-light example (examples/traffic-light
# of the source tree, or SOURCE) against PREFIX and runs both programs.
check_example() {
    local prefix="$1" source="${2:-$ROOT/examples/traffic-light}" build="$WORK/example-$(basename "$1")"
    cmake -S "$source" -B "$build" "${EXAMPLE[@]}" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$build" >"$build.log" 2>&1 || fail "the example did not build against $prefix" "$build.log"
    grep -q "Checking the diagrams of crossing.dfm" "$build.log" || fail "the example's form was not checked" "$build.log"
    "$build/traffic-light" --headless --coverage "$WORK/light.cov" >"$WORK/road" 2>"$WORK/summary"
    local expected="Red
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
    # --live holds the first state until a designer attached says continue:
    # the designer of the build tree sees the states the program prints.
    local designer="$ROOT/build/release/tools/designer/statmach-designer" run="$WORK/run-$(basename "$prefix")"
    if [ -x "$designer" ]; then
        mkdir -m 700 "$run"
        XDG_RUNTIME_DIR="$run" "$build/traffic-light" --headless --live >"$WORK/live-road" 2>"$WORK/live-err" &
        local pid=$!
        for _ in $(seq 100); do grep -q "live at" "$WORK/live-err" && break; sleep 0.1; done
        XDG_RUNTIME_DIR="$run" "$designer" --headless --attach "$pid" --play continue,wait:ended >"$WORK/watched" 2>"$WORK/watch-err" ||
            fail "the designer could not watch the example" "$WORK/watch-err"
        wait "$pid" || fail "the example watched live did not end well" "$WORK/live-err"
        [ "$(cat "$WORK/live-road")" = "$expected" ] || fail "the example watched live took another road" "$WORK/live-road"
        [ "$(grep '^enter' "$WORK/watched" | cut -f3)" = "$(head -n 11 "$WORK/live-road")" ] ||
            fail "the designer did not see the traffic light's states" "$WORK/watched"
        WATCHED=", watched live by the designer"
    fi
    grep -q '^form TrafficLight$' "$WORK/light.cov" && grep -q '^state Walk 1$' "$WORK/light.cov" || fail "the example's coverage" "$WORK/light.cov"
    grep -q '^States 6 of 6 entered' "$WORK/summary" || fail "the example's coverage summary" "$WORK/summary"
    # The designed form, built through statmach_add_forms from the installed
    # package: its handlers are bound by reading the embedded form.
    "$build/crosswalk" --headless >"$WORK/crossing" || fail "the example's designed form did not run"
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
    # The tests generated for the crosswalk's own class, one per covering run.
    ctest --test-dir "$build" >"$build.ctest" 2>&1 || fail "the crosswalk's generated tests failed" "$build.ctest"
    grep -q "TCrosswalkPaths.Path1" "$build.ctest" || fail "the crosswalk has no generated tests" "$build.ctest"
}

# check_hello_pkgconfig PREFIX: README's hello program built with pkg-config alone.
check_hello_pkgconfig() {
    local prefix="$1" out="$WORK/hello-pc-$(basename "$1")"
    # shellcheck disable=SC2046
    c++ "$WORK/hello/hello.cpp" -o "$out" \
        $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs statmach-headless) \
        >"$out.log" 2>&1 || fail "hello.cpp did not build with pkg-config --cflags --libs statmach-headless ($prefix)" "$out.log"
    [ "$(LD_LIBRARY_PATH="$prefix/lib" "$out")" = "$HELLO_OUT" ] || fail "hello (pkg-config, $prefix) did not print what README says"
    # shellcheck disable=SC2046
    c++ "$WORK/hello/hello.cpp" -o "$out-all" $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs statmach) \
        >"$out.log" 2>&1 || fail "hello.cpp did not build with pkg-config --cflags --libs statmach ($prefix)" "$out.log"
}

# ------------------------------------------------------------ static libraries
cmake --install "$ROOT/build/release" --prefix "$WORK/static" >/dev/null
ls "$WORK/static/lib/libstatmach_platform_core.a" >/dev/null 2>&1 || fail "the static libraries are not installed under our names"
[ -f "$WORK/static/include/statmach/platform/Application.h" ] || fail "the headers are not installed under include/statmach"
check_example "$WORK/static"

# The hello program with COMPONENTS headless, where SDL2 cannot be found: a
# pkg-config that knows every installed package but sdl2.
mkdir -p "$WORK/pc-without-sdl2"
for dir in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
    [ -d "$dir" ] && find "$dir" -maxdepth 1 -name '*.pc' ! -name 'sdl2.pc' -exec ln -sf {} "$WORK/pc-without-sdl2/" \;
done
if PKG_CONFIG_LIBDIR="$WORK/pc-without-sdl2" pkg-config --exists sdl2; then fail "SDL2 could not be hidden"; fi
PKG_CONFIG_LIBDIR="$WORK/pc-without-sdl2" cmake -S "$WORK/hello" -B "$WORK/hello-cmake" "${CONSUMER[@]}" \
    -DCMAKE_PREFIX_PATH="$WORK/static" -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON >"$WORK/hello-cmake.log" 2>&1 \
    || fail "README's hello (COMPONENTS headless) did not configure without SDL2" "$WORK/hello-cmake.log"
cmake --build "$WORK/hello-cmake" >"$WORK/hello-cmake.log" 2>&1 || fail "README's hello did not build" "$WORK/hello-cmake.log"
[ "$("$WORK/hello-cmake/hello")" = "$HELLO_OUT" ] || fail "README's hello (CMake) did not print what README says"
if grep -q "SDL2\|statmach_platform_sdl" "$WORK/hello-cmake/build.ninja" || readelf -d "$WORK/hello-cmake/hello" | grep -q SDL2; then
    fail "a program that asked for the headless component links SDL2"
fi
# Without COMPONENTS the package wants SDL2 and says so.
mkdir -p "$WORK/wants-sdl"
cat >"$WORK/wants-sdl/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(wants_sdl LANGUAGES CXX)
find_package(Statmach CONFIG REQUIRED)
EOF
if PKG_CONFIG_LIBDIR="$WORK/pc-without-sdl2" cmake -S "$WORK/wants-sdl" -B "$WORK/wants-sdl-build" "${CONSUMER[@]}" \
    -DCMAKE_PREFIX_PATH="$WORK/static" >"$WORK/wants-sdl.log" 2>&1; then
    fail "the package was found without SDL2 though the sdl component was wanted" "$WORK/wants-sdl.log"
fi
grep -q "component sdl needs SDL2" "$WORK/wants-sdl.log" || fail "the package does not say that SDL2 is missing" "$WORK/wants-sdl.log"

# A consumer whose decision has no false branch: its build must fail, naming
# the form's line, and must not build the program.
mkdir -p "$WORK/bad"
cat >"$WORK/bad/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(bad_diagram LANGUAGES CXX)
find_package(Statmach CONFIG REQUIRED COMPONENTS headless)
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
cmake -S "$WORK/bad" -B "$WORK/bad-build" "${CONSUMER[@]}" -DCMAKE_PREFIX_PATH="$WORK/static" >/dev/null
if cmake --build "$WORK/bad-build" >"$WORK/bad.log" 2>&1; then fail "a form with an error in its diagram built" "$WORK/bad.log"; fi
grep -q "bad.dfm:10: error: Ask: .*\[missing-branch\]" "$WORK/bad.log" || fail "the failed build does not name the form's line" "$WORK/bad.log"
[ ! -e "$WORK/bad-build/bad" ] || fail "the program was built in spite of the error"

# The prefix moves: statmach.pc finds it from its own folder.
mv "$WORK/static" "$WORK/static-moved"
check_hello_pkgconfig "$WORK/static-moved"

# ------------------------------------------------------------ shared libraries
SHARED="$ROOT/build/shared"
cmake -S "$ROOT" -B "$SHARED" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=ON \
      -DSTATMACH_BUILD_BENCH=OFF >/dev/null
cmake --build "$SHARED" --target statmach platform_headless platform_sdl statmach_live statmach-check statmach-export statmach-formc statmach-paths \
      >"$WORK/shared-build.log" 2>&1 || fail "the shared libraries did not build" "$WORK/shared-build.log"
cmake --install "$SHARED" --prefix "$WORK/shared" >/dev/null
[ -f "$WORK/shared/lib/libstatmach_platform_core.so" ] || fail "the shared libraries are not installed under our names"
check_example "$WORK/shared"
check_hello_pkgconfig "$WORK/shared"

# ------------------------------------------------------------ the Debian package
# Built from the release tree and linted as docs/install.md says (scripts/deb.sh).
(cd "$ROOT" && bash -euo pipefail -c "$(page_block docs/install.md source)") >"$WORK/deb.out" 2>"$WORK/deb.err" ||
    fail "the package did not build as docs/install.md says" "$WORK/deb.err"
DEB="$(tail -n 1 "$WORK/deb.out")"
[ -f "$DEB" ] || fail "scripts/deb.sh did not print the package's path" "$WORK/deb.out"
[ "$(basename "$DEB")" = "statmach_$(sed -n 's/^project(statmach VERSION \([0-9.]*\) .*/\1/p' "$ROOT/CMakeLists.txt")_$(dpkg --print-architecture).deb" ] ||
    fail "the package's file is not named statmach_VERSION_ARCH.deb: $DEB"
dpkg-deb --info "$DEB" >"$WORK/deb-info"
grep -q '^ Depends:.*libc6' "$WORK/deb-info" || fail "the package's run-time dependencies were not computed" "$WORK/deb-info"
dpkg-deb --contents "$DEB" >"$WORK/deb-contents"
for wanted in ./usr/lib/libstatmach_platform_core.a ./usr/include/statmach/statmach/Statmach.h \
              ./usr/lib/cmake/Statmach/StatmachConfig.cmake ./usr/lib/pkgconfig/statmach-headless.pc \
              ./usr/bin/statmach-check ./usr/bin/statmach-designer ./usr/bin/statmach-paths \
              ./usr/share/man/man1/statmach-check.1.gz ./usr/share/man/man6/statmach-demo.6.gz \
              ./usr/share/doc/statmach/copyright ./usr/share/doc/statmach/README.md \
              ./usr/share/doc/statmach/docs/README.md ./usr/share/doc/statmach/docs/install.md \
              ./usr/share/doc/statmach/docs/images/demo.png ./usr/share/doc/statmach/examples/hello/hello.cpp \
              ./usr/share/doc/statmach/examples/traffic-light/CMakeLists.txt; do
    grep -q " $wanted\$" "$WORK/deb-contents" || fail "the package holds no $wanted" "$WORK/deb-contents"
done
# A newcomer with the package alone: docs/install.md's blocks for the package
# unpacked, run as they stand in one shell, in a folder that holds the package
# file and nothing else, with a home of its own and nothing of this shell's
# environment but the system's PATH.
NEWCOMER="$WORK/newcomer"
mkdir -p "$NEWCOMER/home"
cp "$DEB" "$NEWCOMER/"
page_block docs/install.md package >"$WORK/newcomer.sh"
(cd "$NEWCOMER" && env -i HOME="$NEWCOMER/home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    bash -euo pipefail "$WORK/newcomer.sh") >"$WORK/newcomer.log" 2>&1 ||
    fail "docs/install.md's steps with the package alone failed" "$WORK/newcomer.log"
[ "$(grep -c "^$HELLO_OUT\$" "$WORK/newcomer.log")" = 2 ] ||
    fail "docs/install.md's hello (CMake and pkg-config, the package alone) did not print what README says" "$WORK/newcomer.log"
DEB_ROOT="$NEWCOMER/home/statmach-root"
[ -d "$DEB_ROOT/usr" ] || fail "docs/install.md does not unpack the package into \$HOME/statmach-root"
# The package's hello is README's.
cmp -s "$DEB_ROOT/usr/share/doc/statmach/examples/hello/hello.cpp" "$WORK/hello/hello.cpp" &&
    cmp -s "$DEB_ROOT/usr/share/doc/statmach/examples/hello/CMakeLists.txt" "$WORK/hello/CMakeLists.txt" ||
    fail "the package's examples/hello is not README's hello program"
# The package's traffic-light example against the package; hello with the
# SDL2 window system (pkg-config's statmach) too.
check_example "$DEB_ROOT/usr" "$DEB_ROOT/usr/share/doc/statmach/examples/traffic-light"
check_hello_pkgconfig "$DEB_ROOT/usr"
for page in "$DEB_ROOT"/usr/share/man/man*/*.gz; do
    LC_ALL=C man --warnings -l "$page" >/dev/null 2>"$WORK/man.err" && [ ! -s "$WORK/man.err" ] ||
        fail "man -l $(basename "$page")" "$WORK/man.err"
done

# ------------------------------------------------------------ the libraries alone
# Configured on a machine where GoogleTest, Google Benchmark, Qt, Boost,
# Graphviz, Dear ImGui, libxml2 and SDL2 cannot be found: a pkg-config that
# knows none of them, and CMake told that they are not there (a REQUIRED one
# would stop the configure). The project alone with every program off, then
# a user's project that adds it with add_subdirectory and builds the hello
# program: the libraries it needs and nothing else.
LIBONLY=(-G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
for p in GTest benchmark Qt5 Qt6 Boost LibXml2 SDL2; do LIBONLY+=("-DCMAKE_DISABLE_FIND_PACKAGE_$p=ON"); done
if command -v ccache >/dev/null; then LIBONLY+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
mkdir -p "$WORK/pc-libraries"
for dir in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
    [ -d "$dir" ] && find "$dir" -maxdepth 1 -name '*.pc' \
        ! -name 'sdl2.pc' ! -name 'imgui.pc' ! -name 'libgvc.pc' ! -name 'libcgraph.pc' ! -name 'libcdt.pc' \
        ! -name 'libpathplan.pc' ! -name 'libxdot.pc' ! -name 'libxml-2.0.pc' ! -name 'gtest*.pc' ! -name 'gmock*.pc' \
        ! -name 'benchmark*.pc' ! -name 'Qt*.pc' ! -name 'cairo*.pc' -exec ln -sf {} "$WORK/pc-libraries/" \;
done
for hidden in sdl2 imgui libgvc libxml-2.0 gtest benchmark; do
    if PKG_CONFIG_LIBDIR="$WORK/pc-libraries" pkg-config --exists "$hidden"; then fail "$hidden could not be hidden"; fi
done
PKG_CONFIG_LIBDIR="$WORK/pc-libraries" cmake -S "$ROOT" -B "$WORK/libraries-only" "${LIBONLY[@]}" \
    -DSTATMACH_BUILD_TESTS=OFF -DSTATMACH_BUILD_TOOLS=OFF -DSTATMACH_BUILD_DESIGNER=OFF -DSTATMACH_BUILD_BENCH=OFF \
    -DSTATMACH_BUILD_EXAMPLES=OFF >"$WORK/libraries-only.log" 2>&1 ||
    fail "the libraries alone did not configure without the programs' and tests' packages" "$WORK/libraries-only.log"
grep -q "SDL2 not found: the SDL window system (platform_sdl) is left out" "$WORK/libraries-only.log" ||
    fail "a build without SDL2 does not say it leaves the SDL window system out" "$WORK/libraries-only.log"
# The project of docs/install.md: README's hello.cpp beside its CMakeLists.txt,
# the source tree in statmach/.
mkdir -p "$WORK/subdir"
cp "$WORK/hello/hello.cpp" "$WORK/subdir/"
page_block docs/install.md subdirectory/CMakeLists.txt >"$WORK/subdir/CMakeLists.txt"
grep -q "add_subdirectory(statmach)" "$WORK/subdir/CMakeLists.txt" || fail "docs/install.md has no add_subdirectory project"
# The source tree is named where it lies (the binary folder keeps the name
# statmach), so that its objects are the same from one check to the next.
sed -i "s|^add_subdirectory(statmach)|add_subdirectory(\"$ROOT\" statmach)|" "$WORK/subdir/CMakeLists.txt"
PKG_CONFIG_LIBDIR="$WORK/pc-libraries" cmake -S "$WORK/subdir" -B "$WORK/subdir-build" "${LIBONLY[@]}" \
    >"$WORK/subdir.log" 2>&1 || fail "a project adding statmach with add_subdirectory did not configure" "$WORK/subdir.log"
if grep -q "statmach-check\|statmach-designer\|gtest\|imgui" "$WORK/subdir-build/build.ninja"; then
    fail "a project adding statmach with add_subdirectory builds more than the libraries"
fi
cmake --build "$WORK/subdir-build" >"$WORK/subdir.log" 2>&1 || fail "the add_subdirectory consumer did not build" "$WORK/subdir.log"
[ "$("$WORK/subdir-build/hello")" = "$HELLO_OUT" ] || fail "README's hello (add_subdirectory) did not print what README says"

echo "package: static and shared installs; the example (no C++ standard of its own, forms checked, designed form${WATCHED}) and README's hello (CMake COMPONENTS headless without SDL2 on the system, pkg-config alone from a moved prefix) built against each and ran; a form with an error failed its consumer's build; $(basename "$DEB") built and linted, docs/install.md's steps with it alone (unpacked, hello with CMake and pkg-config, a manual page), its own example built against it, every manual page shown; the libraries alone configured without the programs' and tests' packages, and built for an add_subdirectory consumer"
