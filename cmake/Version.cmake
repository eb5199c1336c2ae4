# The one place the version is written. LV2's rule: an even minor version is
# a release, an odd one a development snapshot. CMakeLists.txt includes this
# before project(); make dist, which must run no compiler, reads it in
# script mode instead of configuring a build:
#   cmake -P cmake/Version.cmake    prints TOVRIC_VERSION='...', for sh
set(TOVRIC_VERSION 0.2.1)
if(DEFINED CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # message() writes to stderr; the shell reads stdout.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "TOVRIC_VERSION='${TOVRIC_VERSION}'")
endif()
