#!/usr/bin/env bash
# Shared set-up for the demo and test commands: Debian packages, configure, build.
# Every step is skipped when its work is already done, so running a command twice is cheap.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build, the tests and the programs need.
PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libgtest-dev libbenchmark-dev
          libfreetype-dev libfontconfig-dev libpng-dev fonts-liberation libsdl2-dev
          xvfb xdotool x11-apps libimgui-dev librsvg2-bin libxml2-utils libxml2-dev python3
          doxygen chromium qt6-base-dev qt6-scxml-dev libqt6scxml6-bin libgraphviz-dev graphviz
          dpkg-dev file lintian man-db)

ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Run as root:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# configure_and_build DIR [cmake options...] [--target TARGET...]
# Configuring an existing tree again with the same options is quick and
# rebuilds nothing; it keeps the options right whichever command came first.
# Without --target the whole tree is built (tests and benchmarks too).
configure_and_build() {
    local dir="$ROOT/build/$1"; shift
    local options=() targets=()
    while [ $# -gt 0 ]; do
        if [ "$1" = --target ]; then
            shift
            targets=("$@")
            break
        fi
        options+=("$1")
        shift
    done
    cmake -S "$ROOT" -B "$dir" -G Ninja "${options[@]}" >/dev/null
    if [ ${#targets[@]} -eq 0 ]; then
        cmake --build "$dir" -j "$(nproc)"
    else
        cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
    fi
}
