#!/usr/bin/env bash
# Makes sure the Debian packages that building, testing and playing need are installed.
#
# As root, missing packages are installed (apt-get, no questions asked). Otherwise the command
# to install them is printed and the script fails. Nothing is touched when all are present.
#
# HE_DEPS_EXTRA="pkg ..." adds packages to the list (for trying the script itself).
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # runtime libraries
  libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev
  librsvg2-dev libcairo2-dev libpango1.0-dev
  libpugixml-dev libcurl4-openssl-dev
  # the walkthrough's player, and the encoder of its recording
  libmpv-dev ffmpeg
  # tests and benchmarks; clang and its sanitizer runtimes for the fuzz targets; lintian for the .deb
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev lintian
  # fonts of the content's texts
  fonts-comfortaa fonts-lato
  # a display for running the real window headless, SVG tools for the gallery
  xvfb xauth x11-utils librsvg2-bin
  # the window benchmarks: XTest taps, finding the window
  libxtst-dev xdotool
)
# shellcheck disable=SC2206  # word splitting is wanted here
packages+=(${HE_DEPS_EXTRA:-})

# One dpkg-query for all of them: packages that are not known at all are reported on stderr and
# simply missing from the output.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null |
            awk '$2 == "installed" { print $1 }' || true)
missing=()
for package in "${packages[@]}"; do
  if ! grep -qxF -- "$package" <<<"$installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q </dev/null
apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
