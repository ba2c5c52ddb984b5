#!/usr/bin/env bash
# Installs the build into a temporary prefix and plays a short script with the installed game,
# from outside the build tree: it must read the installed data (a fault put into the installed
# pack must show) and come with its desktop entry, icon and sounds.
#   packaging/install_test.sh BUILD_DIR [RUNNER ...]
# RUNNER (for example `qemu-aarch64-static -L /`) runs a game built for another machine.
set -euo pipefail
build=$1
shift
prefix=$(mktemp -d "${TMPDIR:-/tmp}/he_install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
data=$prefix/share/house-escape
for f in bin/house-escape share/applications/house-escape.desktop \
         share/icons/hicolor/256x256/apps/house-escape.png share/icons/hicolor/scalable/apps/house-escape.svg \
         share/house-escape/content/shell/root.xml share/house-escape/sounds/bg.wav \
         share/man/man6/house-escape.6.gz; do
  [[ -s $prefix/$f ]] || fail "$f is not installed"
done
# The .deb's own layout (games/, the package's documents) stays out of a plain install.
[[ ! -e $prefix/games && ! -e $prefix/share/doc ]] || fail "a plain install has the .deb's games/ or share/doc/"
# A PNG's signature, then its header's width and height (256 each).
png=$prefix/share/icons/hicolor/256x256/apps/house-escape.png
[[ $(od -An -tx1 -N8 "$png" | tr -d ' \n') == 89504e470d0a1a0a &&
   $(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n') == 0000010000000100 ]] || fail "the icon is not a 256x256 PNG"

cd "$prefix"
cat >play.txt <<'SCRIPT'
expect screen start
tap gameAll.playbtn
expect screen how
SCRIPT
export SDL_AUDIODRIVER=dummy
"$@" bin/house-escape --headless --script play.txt || fail "the installed game did not play the script (status $?)"

# The installed game reads the installed pack, not the build tree's.
mv "$data/content/shell/root.xml" "$data/content/shell/root.xml.off"
status=0
out=$("$@" bin/house-escape --headless --script play.txt 2>&1) || status=$?
[[ $status == 2 ]] || fail "with its pack broken the installed game gave status $status, not 2: $out"
mv "$data/content/shell/root.xml.off" "$data/content/shell/root.xml"

# --data names another data folder: here a copy of the installed one.
cp -r "$data" "$prefix/copy"
rm -rf "$data"
"$@" bin/house-escape --headless --script play.txt --data "$prefix/copy" ||
  fail "--data did not point the game at the copied data folder"
echo "install test: ok"
