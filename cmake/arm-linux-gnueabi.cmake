# Cross-build for the handheld's processor: 32-bit ARM9 (ARMv4T, ARM920T), no
# FPU, soft-float calling convention. Uses Debian's g++-arm-linux-gnueabi; the
# target's libpng and zlib come as static libraries from a folder of Debian's
# armel packages that scripts/install-deps.sh --arm fills. Programs and tests
# run under qemu-arm.
#
#   cmake -S . -B build-arm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(VEXA_ARM_FLAGS "-march=armv4t -mtune=arm920t -mfloat-abi=soft")
set(CMAKE_C_FLAGS_INIT "${VEXA_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VEXA_ARM_FLAGS}")
# Programs at a fixed address: ARMv4 has no PC-relative data access beyond
# literal pools, so position-independent code loads a GOT entry for every
# global it touches (see CMakeLists.txt).
set(VEXA_POSITION_DEPENDENT ON)

# The cross compiler's own C and C++ libraries, and the target libraries.
set(VEXA_ARM_RUNTIME /usr/arm-linux-gnueabi)
if(NOT VEXA_ARM_SYSROOT)
  if(DEFINED ENV{VEXA_ARM_SYSROOT})
    set(VEXA_ARM_SYSROOT $ENV{VEXA_ARM_SYSROOT})
  else()
    set(VEXA_ARM_SYSROOT /opt/vexa-armel)
  endif()
endif()
# try_compile projects see the toolchain file again: pass the folder on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXA_ARM_SYSROOT)
set(CMAKE_FIND_ROOT_PATH ${VEXA_ARM_RUNTIME} ${VEXA_ARM_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the target only (SDL 1.2 for armel, when installed).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabi/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Test programs and programs run at build time go through the emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${VEXA_ARM_RUNTIME})
