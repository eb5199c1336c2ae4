# 64-bit RISC-V Linux (Debian's riscv64: RV64GC, double-float ABI).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TOVRIC_TRIPLE riscv64-linux-gnu)
set(TOVRIC_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
