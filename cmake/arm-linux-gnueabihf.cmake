# 32-bit Arm Linux with hardware floating point (Debian's armhf, Raspberry Pi
# OS's 32-bit images).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TOVRIC_TRIPLE arm-linux-gnueabihf)
set(TOVRIC_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
