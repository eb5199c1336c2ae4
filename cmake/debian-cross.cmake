# Cross-compiling for Linux with Debian's cross toolchain for
# TOVRIC_TRIPLE (g++-TRIPLE); tests run under user-mode emulation
# (qemu-user), with the cross libc as its root. Included by the toolchain
# files beside it, which name the triple and the processor.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TOVRIC_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOVRIC_TRIPLE}-g++)

set(TOVRIC_SYSROOT /usr/${TOVRIC_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${TOVRIC_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The LV2 headers are the same for every architecture: take the build
# machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVRIC_QEMU} -L ${TOVRIC_SYSROOT})
