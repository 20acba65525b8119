#!/usr/bin/env bash
# Builds the Debian package from the release tree (scripts/test.sh builds it)
# and lints it: build/deb/statmach_VERSION_ARCH.deb. lintian's errors fail;
# its warnings are shown. Prints the package's path last.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RELEASE="$ROOT/build/release"
OUT="$ROOT/build/deb"
[ -f "$RELEASE/CPackConfig.cmake" ] || { echo "deb: no release tree at $RELEASE (run scripts/test.sh)" >&2; exit 1; }
rm -rf "$OUT"
mkdir -p "$OUT"
cpack -G DEB --config "$RELEASE/CPackConfig.cmake" -B "$OUT" >"$OUT/cpack.log" 2>&1 || { cat "$OUT/cpack.log" >&2; exit 1; }
VERSION="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$RELEASE/CPackConfig.cmake")"
DEB="$OUT/statmach_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || { echo "deb: cpack made no $DEB" >&2; ls "$OUT" >&2; exit 1; }
# lintian: errors fail the package; what it has to say is kept beside it.
if ! lintian --fail-on error --tag-display-limit 0 "$DEB" >"$OUT/lintian.txt" 2>&1; then
    echo "deb: lintian finds errors in $DEB:" >&2
    grep '^E:' "$OUT/lintian.txt" >&2 || cat "$OUT/lintian.txt" >&2
    exit 1
fi
echo "$DEB"
