#!/bin/bash
# The installed program on its own: installed into a temporary prefix, the
# prefix moved elsewhere (nothing of the build tree is used), a fresh
# XDG_DATA_HOME: the user's drive is filled from the installed bundle, in
# its sound order, and --render=demo1 renders the same sound as the build
# tree's drive does.
# Usage: installed_tree.sh BUILD_DIR
set -euo pipefail
BUILD=$1
WORK=$(mktemp -d /tmp/sambre-install-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$BUILD" --prefix "$WORK/prefix" >/dev/null
mv "$WORK/prefix" "$WORK/moved"
for f in bin/sambrelovintrax share/sambrelovintrax/editor/editor.dat share/man/man1/sambrelovintrax.1.gz \
  share/bash-completion/completions/sambrelovintrax share/applications/sambrelovintrax.desktop \
  share/icons/hicolor/scalable/apps/sambrelovintrax.svg share/mime/packages/sambrelovintrax.xml; do
  [ -e "$WORK/moved/$f" ] || fail "$f is not installed"
done

XDG_DATA_HOME=$WORK/data "$WORK/moved/bin/sambrelovintrax" --render=demo1 --out="$WORK/installed.wav" \
  >/dev/null 2>"$WORK/err" || fail "render of the installed program failed: $(cat "$WORK/err")"
[ -s "$WORK/data/sambrelovintrax/editor/songdata/DEMO1.sod" ] || fail "the user's drive was not filled"
"$BUILD/sambrelovintrax" --root="$BUILD/drive" --render=demo1 --out="$WORK/built.wav" >/dev/null 2>&1 ||
  fail "render from the build tree failed"
cmp -s "$WORK/installed.wav" "$WORK/built.wav" ||
  fail "the installed drive sounds different from the bundle (sound numbers out of order?)"
echo PASS
