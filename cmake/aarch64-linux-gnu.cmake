# Cross-compiling for 64-bit Arm Linux with Debian's toolchain
# (g++-aarch64-linux-gnu); tests run under user-mode emulation (qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TOVRIC_TRIPLE aarch64-linux-gnu)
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

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TOVRIC_SYSROOT})
