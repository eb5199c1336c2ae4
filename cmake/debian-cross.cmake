# Cross-compiling for Linux with Debian's cross toolchain for
# TOVRIC_TRIPLE (g++-TRIPLE); tests run under user-mode emulation
# (qemu-user), with the cross libc as its root, unless the toolchain file
# names a way to run them natively. Included by the toolchain files beside
# it, which name the triple and the processor. CXX=clang++ builds with Clang
# for the same target, on the same cross libc and libstdc++.
set(CMAKE_SYSTEM_NAME Linux)

if("$ENV{CXX}" MATCHES "clang")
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
