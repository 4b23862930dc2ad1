# Cross-building for 64-bit ARM Linux on Debian (x86-64):
#
#   dpkg --add-architecture arm64 && apt-get update
#   apt-get install g++-aarch64-linux-gnu libicu-dev:arm64 qemu-user-static
#   cmake --preset release-linux-arm64
#
# The compiler is Debian's cross g++; pkg-config and find_library look at the
# arm64 libraries only (multiarch: /usr/lib/aarch64-linux-gnu), headers that
# are the same for every architecture (nlohmann/json) are found as usual. The
# built programs run under qemu-aarch64-static, which ctest and
# gtest_discover_tests use as well.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PROJEKTSTART_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${PROJEKTSTART_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PROJEKTSTART_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PROJEKTSTART_TRIPLET})

find_program(PROJEKTSTART_QEMU qemu-aarch64-static)
if(PROJEKTSTART_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJEKTSTART_QEMU} -L /usr/${PROJEKTSTART_TRIPLET})
endif()

# Only the arm64 .pc files: without this, pkg-config would hand out the
# build machine's ICU.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${PROJEKTSTART_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_FIND_ROOT_PATH /usr/${PROJEKTSTART_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
