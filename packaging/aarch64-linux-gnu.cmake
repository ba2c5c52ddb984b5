# Cross build for arm64 (Debian's aarch64-linux-gnu toolchain and the arm64 development packages
# installed beside this machine's through multiarch: `tools/deps.sh --arm64`).
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=packaging/aarch64-linux-gnu.cmake \
#         -DHE_HOST_BUILD=build/release
# HE_HOST_BUILD is a build for this machine: the data made by running programs of the build (the
# synthesized sounds, the walkthrough recording) is taken from it, not made again.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries and headers of the target only; programs (rsvg-convert, gzip) of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config's wrapper reads the arm64 .pc files only (/usr/lib/aarch64-linux-gnu/pkgconfig).
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The tests (and gtest's listing of them at build time) run the arm64 programs under user-mode
# emulation, with the arm64 libraries of this machine's root.
find_program(HE_QEMU_AARCH64 qemu-aarch64-static)
if(HE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HE_QEMU_AARCH64} -L /)
endif()
