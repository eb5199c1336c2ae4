# Cross-compiling for Linux with Debian's cross toolchain (g++-TRIPLE) for
# the processor that TOVRIC_PROCESSOR names (a row of processors.txt, by its
# Debian name; -D or the environment). Tests run under user-mode emulation
# (qemu-user), with the cross libc as its root, unless cross-NAME.cmake
# names a way to run them natively. CXX=clang++ (or
# -DTOVRIC_CROSS_COMPILER=clang) builds with Clang for the same target, on
# the same cross libc and libstdc++.
if(NOT DEFINED CACHE{TOVRIC_PROCESSOR})
  set(TOVRIC_PROCESSOR "$ENV{TOVRIC_PROCESSOR}" CACHE STRING
      "The processor of the cross build (its Debian name, as in processors.txt)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Processors.cmake)
tovric_processor("${TOVRIC_PROCESSOR}" TOVRIC_TARGET)
if(NOT TOVRIC_TARGET_FOUND)
  message(FATAL_ERROR "TOVRIC_PROCESSOR is '${TOVRIC_PROCESSOR}': name a row of "
                      "${CMAKE_CURRENT_LIST_DIR}/processors.txt")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TOVRIC_TARGET_CMAKE})
set(TOVRIC_TRIPLE ${TOVRIC_TARGET_TRIPLE})
set(TOVRIC_SYSROOT /usr/${TOVRIC_TRIPLE})
# What a processor needs beyond this: flags, a native way to run tests.
include(${CMAKE_CURRENT_LIST_DIR}/cross-${TOVRIC_PROCESSOR}.cmake OPTIONAL)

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
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOVRIC_PROCESSOR TOVRIC_CROSS_COMPILER)
# A versioned Clang in CXX (clang++-19, say) is kept, with its C driver.
if(NOT DEFINED CACHE{TOVRIC_CROSS_CLANG})
  set(cross_clang clang++)
  if("$ENV{CXX}" MATCHES "^(.*/)?clang\\+\\+(-[0-9]+)?$")
    set(cross_clang "$ENV{CXX}")
  endif()
  set(TOVRIC_CROSS_CLANG "${cross_clang}" CACHE STRING "Clang's C++ driver of a cross build with Clang")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOVRIC_CROSS_CLANG)
if(TOVRIC_CROSS_COMPILER STREQUAL "clang")
  set(CMAKE_CXX_COMPILER ${TOVRIC_CROSS_CLANG})
  string(REGEX REPLACE "clang\\+\\+" "clang" CMAKE_C_COMPILER "${TOVRIC_CROSS_CLANG}")
  set(CMAKE_C_COMPILER_TARGET ${TOVRIC_TRIPLE})
  set(CMAKE_CXX_COMPILER_TARGET ${TOVRIC_TRIPLE})
else()
  set(CMAKE_C_COMPILER ${TOVRIC_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${TOVRIC_TRIPLE}-g++)
endif()

set(CMAKE_FIND_ROOT_PATH ${TOVRIC_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The LV2 headers are the same for every architecture: take the build
# machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

if(NOT TOVRIC_NATIVE_RUNNER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVRIC_TARGET_EMULATOR} -L ${TOVRIC_SYSROOT})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVRIC_NATIVE_RUNNER})
endif()
