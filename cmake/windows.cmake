# Cross-compiling for Windows with Debian's mingw-w64, for the row of
# windows.txt that TOVRIC_WINDOWS names (-D or the environment). The DLL is
# tested under Wine, in the build folder's own Wine prefix.
if(NOT DEFINED CACHE{TOVRIC_WINDOWS})
  set(TOVRIC_WINDOWS "$ENV{TOVRIC_WINDOWS}" CACHE STRING
      "The Windows build (its name, as in windows.txt)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/Processors.cmake)
tovric_windows("${TOVRIC_WINDOWS}" TOVRIC_TARGET)
if(NOT TOVRIC_TARGET_FOUND)
  message(FATAL_ERROR "TOVRIC_WINDOWS is '${TOVRIC_WINDOWS}': name a row of "
                      "${CMAKE_CURRENT_LIST_DIR}/windows.txt")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOVRIC_WINDOWS)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TOVRIC_TARGET_CMAKE})
set(TOVRIC_TRIPLE ${TOVRIC_TARGET_TRIPLE})
# The machine code is that processor's: the checks of it read its row.
set(TOVRIC_PROCESSOR ${TOVRIC_TARGET_PROCESSOR})
find_program(TOVRIC_WINDOWS_CXX ${TOVRIC_TRIPLE}-g++)
if(NOT TOVRIC_WINDOWS_CXX)
  message(FATAL_ERROR "${TOVRIC_TRIPLE}-g++ is missing (Debian package ${TOVRIC_TARGET_COMPILER}; "
                      "scripts/install-deps.sh ${TOVRIC_WINDOWS} installs it)")
endif()
set(CMAKE_C_COMPILER ${TOVRIC_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOVRIC_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${TOVRIC_TRIPLE}-windres)
# CMake would link every module with a list of Windows' own libraries; the
# plugin names the one it uses.
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)

set(CMAKE_FIND_ROOT_PATH /usr/${TOVRIC_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The LV2 headers are the build machine's (CMakeLists.txt gives the
# compiler them alone, not the folder of Linux headers they sit in).
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
