#!/usr/bin/env bash
# Makes sure the Debian packages that a task needs are installed.
#
# Usage: tools/deps.sh [--arm64 [--check]] [GROUP ...]   (no group: all of them)
#   build    the toolchain and the libraries the game is compiled against
#   play     what the game needs to run: its fonts
#   record   the encoder of the walkthrough recording (`make play` records it on the first play)
#   test     the test, benchmark and fuzzing tools, the .deb's checker, a display to run the real
#            window headless, and SVG tools for the gallery
# Each target of the Makefile asks for the groups it uses (`make build` for `build` alone).
#
# As root, missing packages are installed (apt-get, no questions asked). Otherwise the command
# to install them is printed and the script fails. Nothing is touched when all are present.
#
#   --arm64          the groups', and the cross build for arm64 and its tests under emulation
#                    (make phone-deb): the arm64 architecture is added to dpkg (multiarch)
#   --arm64 --check  only says whether those packages are all there (status 0) or lists what is
#                    missing (status 1); installs nothing
#
# HE_DEPS_EXTRA="pkg ..." adds packages to the list (for trying the script itself).
set -euo pipefail
arm64=0 check=0 wanted=()
for a in "$@"; do
  case $a in
    --arm64) arm64=1 ;;
    --check) check=1 ;;
    -*) echo "usage: tools/deps.sh [--arm64 [--check]] [GROUP ...]" >&2; exit 64 ;;
    *) wanted+=("$a") ;;
  esac
done

declare -A groups=(
  # the toolchain; the runtime libraries; the walkthrough's player; rsvg-convert (the icon's PNG)
  [build]="build-essential cmake ninja-build pkg-config
           libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev librsvg2-dev libcairo2-dev libpango1.0-dev
           libpugixml-dev libcurl4-openssl-dev libmpv-dev librsvg2-bin"
  # the fonts of the content's texts
  [play]="fonts-comfortaa fonts-lato"
  [record]="ffmpeg"
  # tests and benchmarks (and the promotion server they play against); clang and its sanitizer
  # runtimes for the fuzz targets; lintian for the .deb; a display for the real window headless;
  # XTest taps and finding the window for the window benchmarks; a Wayland compositor for the
  # real window headless, and the headers of its modules; OpenGL drawn in software, for the
  # accelerated renderer's window test; clang-format for the format check; valgrind for the
  # headless player's test (it sees into SDL, which the sanitizers do not)
  [test]="libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev lintian
          xvfb xauth x11-utils libxtst-dev xdotool weston libweston-10-dev libgl1-mesa-dri valgrind"
)
order=(build play record test)

((${#wanted[@]} > 0)) || wanted=("${order[@]}")
packages=()
declare -A seen=()
for group in "${wanted[@]}"; do
  [[ -n "${seen[$group]+set}" ]] && continue
  seen[$group]=1
  if [[ -z "${groups[$group]+set}" ]]; then
    echo "tools/deps.sh: no group \"$group\" (groups: ${order[*]})" >&2
    exit 64
  fi
  # shellcheck disable=SC2206  # word splitting is wanted here
  packages+=(${groups[$group]})
done
if ((arm64)); then
  packages=(
    # Debian's cross toolchain, and user-mode emulation to run what it builds
    crossbuild-essential-arm64 qemu-user-static
    # the arm64 libraries and headers; libmpv's are this machine's (the arm64 libmpv-dev does not
    # install beside them), and Debian 12's arm64 libmpv2 is what the phone installs
    libsdl2-dev:arm64 libsdl2-mixer-dev:arm64 libsdl2-image-dev:arm64
    librsvg2-dev:arm64 libcairo2-dev:arm64 libpango1.0-dev:arm64
    libpugixml-dev:arm64 libcurl4-openssl-dev:arm64 libasound2-dev:arm64
    # the tests, run under emulation
    libcpp-httplib-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
    "${packages[@]}"
  )
fi
# shellcheck disable=SC2206
packages+=(${HE_DEPS_EXTRA:-})

# One dpkg-query for all of them: packages that are not known at all are reported on stderr and
# simply missing from the output. An installed package counts as `name:arch`, and as plain `name`
# when it is of this machine's architecture (or of none).
native=$(dpkg --print-architecture)
installed=$(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
            awk -v native="$native" '$3 == "installed" { print $1 ":" $2; if ($2 == native || $2 == "all") print $1 }' ||
            true)
missing=()
for package in "${packages[@]}"; do
  if ! grep -qxF -- "$package" <<<"$installed"; then
    missing+=("$package")
  fi
done
add_arch=0
if ((arm64)) && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  add_arch=1
fi
if ((${#missing[@]} == 0 && add_arch == 0)); then
  exit 0
fi
if ((check)); then
  echo "${missing[*]}"
  exit 1
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  ((add_arch)) && echo "  sudo dpkg --add-architecture arm64" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ((add_arch)); then
  echo "Adding the arm64 architecture (dpkg --add-architecture arm64)"
  dpkg --add-architecture arm64
fi
echo "Installing missing packages: ${missing[*]}"
apt-get update -q </dev/null
apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
