# 64-bit Arm Linux (Debian's arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOVRIC_TRIPLE aarch64-linux-gnu)
set(TOVRIC_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
