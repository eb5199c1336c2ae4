# Cross-compiling for Linux with Debian's cross toolchain for
# TOVRIC_TRIPLE (g++-TRIPLE); tests run under user-mode emulation
# (qemu-user), with the cross libc as its root, unless the toolchain file
# names a way to run them natively. Included by the toolchain files beside
# it, which name the triple and the processor. CXX=clang++ (or
# -DTOVRIC_CROSS_COMPILER=clang) builds with Clang for the same target, on
# the same cross libc and libstdc++.
set(CMAKE_SYSTEM_NAME Linux)

# Like CXX for a native build, it counts on the folder's first configure
# only: the choice is kept, so that a later run without CXX does not mix
# the two compilers in one folder.
if(NOT DEFINED CACHE{TOVRIC_CROSS_COMPILER})
  if("$ENV{CXX}" MATCHES "clang")
    set(TOVRIC_CROSS_COMPILER clang CACHE STRING "Compiler of the cross build: gcc or clang")
  else()
    set(TOVRIC_CROSS_COMPILER gcc CACHE STRING "Compiler of the cross build: gcc or clang")
  endif()
endif()
# Compiler checks run in projects of their own, which must choose alike.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOVRIC_CROSS_COMPILER)
if(TOVRIC_CROSS_COMPILER STREQUAL "clang")
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${TOVRIC_TRIPLE})
  set(CMAKE_CXX_COMPILER_TARGET ${TOVRIC_TRIPLE})
else()
  set(CMAKE_C_COMPILER ${TOVRIC_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${TOVRIC_TRIPLE}-g++)
endif()

set(TOVRIC_SYSROOT /usr/${TOVRIC_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${TOVRIC_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The LV2 headers are the same for every architecture: take the build
# machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

if(NOT TOVRIC_NATIVE_RUNNER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVRIC_QEMU} -L ${TOVRIC_SYSROOT})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVRIC_NATIVE_RUNNER})
endif()
