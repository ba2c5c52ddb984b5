#!/usr/bin/env bash
# Packs the build into a .deb (in a temporary folder), has lintian check it, unpacks it into a
# temporary root and plays a script with the game it carries (/usr/games/house-escape), which must
# find its data in the package's /usr/share/house-escape.
#   packaging/deb_test.sh [--like HOST_BUILD] BUILD_DIR ARCH SCRIPT [RUNNER ...]
# ARCH is the package's Debian architecture; RUNNER (for example `qemu-aarch64-static -L /`) runs
# a game built for another machine. --like packs HOST_BUILD too (a build for this machine) and
# checks that both packages carry the same files, the data byte for byte, and name the same
# packages in their fields.
set -euo pipefail
like=""
if [[ ${1:-} == --like ]]; then like=$2; shift 2; fi
build=$1 arch=$2 script=$(realpath "$3")
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/he_deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "deb test: $*" >&2; exit 1; }

# pack BUILD OUT: the build's .deb in the folder OUT, named on stdout.
pack() {
  cpack --config "$1/CPackConfig.cmake" -G DEB -B "$2" >"$2.log" 2>&1 || { cat "$2.log" >&2; fail "cpack failed in $1"; }
  local debs=("$2"/house-escape_*.deb)
  [[ -f ${debs[0]} ]] || fail "cpack made no house-escape_*.deb in $1"
  echo "${debs[0]}"
}
deb=$(pack "$build" "$work/out")
[[ $deb == *_"$arch".deb ]] || fail "the package is $(basename "$deb"), not of $arch"

# The fields the game needs from the system: what it links (dpkg-shlibdeps), what it opens itself.
[[ $(dpkg-deb -f "$deb" Architecture) == "$arch" ]] || fail "Architecture is $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends) recommends=$(dpkg-deb -f "$deb" Recommends)
for p in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-image-2.0-0 libcurl4 librsvg2-2 libpugixml1v5 fonts-lato; do
  [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends does not name $p: $depends"
done
for p in libmpv2 libasound2; do
  [[ ", $recommends," == *", $p"[\ ,]* ]] || fail "Recommends does not name $p: $recommends"
done

# No errors and no warnings (notes and pedantic remarks are left to the reader of `lintian -I`).
command -v lintian >/dev/null || fail "lintian is not installed (tools/deps.sh installs it)"
lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 ||
  { grep -v '^running with root privileges' "$work/lintian.txt" >&2; fail "lintian rejects $(basename "$deb")"; }

# The same package as the one for this machine, but for the executable.
if [[ -n $like ]]; then
  other=$(pack "$like" "$work/like")
  names() { dpkg-deb -f "$1" "$2" | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort; }
  for field in Depends Recommends Section; do
    diff <(names "$deb" $field) <(names "$other" $field) >&2 ||
      fail "$field differs from $(basename "$other")'s (above: < this package, > that one)"
  done
  sums() { dpkg-deb --ctrl-tarfile "$1" | tar -xO ./md5sums | grep -v ' usr/games/house-escape$' | sort -k2; }
  diff <(sums "$deb") <(sums "$other") >&2 ||
    fail "the files differ from $(basename "$other")'s (above: < this package, > that one)"
  diff <(dpkg-deb -c "$deb" | awk '{ print $1, $6 }') <(dpkg-deb -c "$other" | awk '{ print $1, $6 }') >&2 ||
    fail "the file list differs from $(basename "$other")'s"
fi

dpkg-deb -x "$deb" "$work/root"
root=$work/root
for f in usr/games/house-escape usr/share/house-escape/content/shell/root.xml usr/share/house-escape/sounds/bg.wav \
         usr/share/applications/house-escape.desktop usr/share/icons/hicolor/256x256/apps/house-escape.png \
         usr/share/man/man6/house-escape.6.gz usr/share/doc/house-escape/copyright \
         usr/share/doc/house-escape/changelog.gz; do
  [[ -s $root/$f ]] || fail "the package has no $f"
done
[[ ! -e $root/usr/bin ]] || fail "the package has a usr/bin: $(ls "$root/usr/bin")"
# The recording is packed when the build has made one, and then it is the build's.
if [[ -f $build/video/walkthrough.mp4 ]]; then
  cmp -s "$build/video/walkthrough.mp4" "$root/usr/share/house-escape/video/walkthrough.mp4" ||
    fail "the package does not carry the build's walkthrough recording"
fi

cd "$work"
status=0
SDL_AUDIODRIVER=dummy "$@" "$root/usr/games/house-escape" --headless --script "$script" || status=$?
((status == 0)) || fail "the packaged game did not play $(basename "$script") (status $status)"
echo "deb test: $(basename "$deb") is lintian-clean and plays $(basename "$script")"
