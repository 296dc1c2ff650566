#!/bin/bash
# The Debian package: cpack builds it, lintian finds no error in it, its
# dependencies are packages apt can install here (the window's fonts
# among them), and unpacked into a scratch root it renders demo1.
# Usage: debian_package.sh BUILD_DIR
set -euo pipefail
BUILD=$1
WORK=$(mktemp -d /tmp/sambre-deb-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$WORK" && cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1) ||
  fail "cpack failed: $(tail -5 "$WORK/cpack.log")"
DEB=$(ls "$WORK"/out/sambrelovintrax_*.deb)
depends=$(dpkg-deb -f "$DEB" Depends)
for library in libncursesw6 libsdl2 libfluidsynth libsndfile1 libsoxr0 librtmidi libjack; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q console-setup-linux <<<"$depends" || fail "Depends lacks the window's fonts (console-setup-linux): $depends"
# The hardening tags are only information: they are asked for by name.
lintian --fail-on error,warning --display-info "$DEB" >"$WORK/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v '^running with root' "$WORK/lintian.log")"
if grep -q 'hardening-' "$WORK/lintian.log"; then fail "lintian: $(grep 'hardening-' "$WORK/lintian.log")"; fi
apt-get install --simulate --no-install-recommends "$DEB" >"$WORK/apt.log" 2>&1 ||
  fail "apt cannot install the package: $(tail -5 "$WORK/apt.log")"
dpkg-deb -x "$DEB" "$WORK/root"
[ -x "$WORK/root/usr/bin/sambrelovintrax" ] || fail "no /usr/bin/sambrelovintrax in the package"
XDG_DATA_HOME=$WORK/data "$WORK/root/usr/bin/sambrelovintrax" --render=demo1 --out="$WORK/x.wav" \
  >/dev/null 2>"$WORK/err" || fail "the packaged program does not render: $(cat "$WORK/err")"
[ -s "$WORK/x.wav" ] || fail "no sound written"
echo PASS
