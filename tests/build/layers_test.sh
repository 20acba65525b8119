#!/usr/bin/env bash
# The layer check refuses includes against the grain and accepts the real tree.
# Usage: layers_test.sh CMAKE CHECK_SCRIPT SOURCE_DIR
set -euo pipefail
CMAKE="$1"; CHECK="$2"; SRC="$3"
Work="$(mktemp -d)"; trap 'rm -rf "$Work"' EXIT

expect_refused() {  # FILE INCLUDE WHAT
    rm -rf "$Work/tree"; mkdir -p "$Work/tree/platform/Controls" "$Work/tree/platform/backend" "$Work/tree/statmach"
    mkdir -p "$(dirname "$Work/tree/$1")"
    echo "#include \"$2\"" > "$Work/tree/$1"
    if "$CMAKE" -DROOT="$Work/tree" -DSTAMP="$Work/stamp" -P "$CHECK" >"$Work/out" 2>&1; then
        echo "FAIL: $1 including $2 was accepted"; exit 1
    fi
    grep -q "$3" "$Work/out" || { echo "FAIL: no '$3' in:"; cat "$Work/out"; exit 1; }
}

expect_refused platform/Component.h platform/Controls/Control.h "platform/Component.h (core) includes platform/Controls/Control.h (controls)"
expect_refused platform/Stream/Filer.cpp platform/Graphics/Canvas.h "(core) includes platform/Graphics/Canvas.h (graphics)"
expect_refused platform/Graphics/Canvas.cpp platform/Application.h "(graphics) includes platform/Application.h (application)"
expect_refused platform/Application.cpp platform/backend/Headless.h "(application) includes platform/backend/Headless.h (headless)"
expect_refused platform/Controls/Control.cpp platform/Designer.h "platform/Controls/Control.cpp (controls) includes platform/Designer.h (application)"
expect_refused platform/Controls/Form.cpp platform/Application.h "platform/Controls/Form.cpp (controls) includes platform/Application.h (application)"
expect_refused platform/Controls/Panel.h platform/Dialogs.h "(controls) includes platform/Dialogs.h (application)"
expect_refused platform/backend/Sdl.cpp platform/backend/Headless.h "(sdl) includes platform/backend/Headless.h (headless)"
expect_refused statmach/StateMachine.cpp platform/backend/Sdl.h "(statmach) includes platform/backend/Sdl.h (sdl)"
expect_refused platform/Controls/Control.cpp statmach/Statmach.h "(controls) includes statmach/Statmach.h (statmach)"
expect_refused platform/Stray.cpp platform/Types.h "platform/Stray.cpp: belongs to no layer"

"$CMAKE" -DROOT="$SRC" -DSTAMP="$Work/stamp" -P "$CHECK" || { echo "FAIL: the real tree was refused"; exit 1; }
echo "layer check: every fault refused, the tree accepted"
