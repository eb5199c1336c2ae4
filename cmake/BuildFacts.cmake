# What scripts need to know of a build folder, written once by the build
# into BUILD/tovric-build.env, as shell assignments to source. Nothing
# else is read back from a build folder.

# The processor built for: a row of processors.txt.
include(${CMAKE_CURRENT_LIST_DIR}/Processors.cmake)
if(NOT TOVRIC_PROCESSOR)
  tovric_processors(names)
  foreach(name IN LISTS names)
    tovric_processor(${name} row)
    if(row_CMAKE STREQUAL CMAKE_SYSTEM_PROCESSOR)
      set(TOVRIC_PROCESSOR ${name})
    endif()
  endforeach()
endif()

# LV2's core bundle, found as hosts find it: the lv2 pkg-config module's
# lv2dir, else lilv's default search path. The tests need it (it names the
# plugin classes); the plugin does not.
if(PKG_CONFIG_FOUND)
  pkg_get_variable(lv2_pc_dir lv2 lv2dir)
endif()
find_path(TOVRIC_SYSTEM_LV2_DIR core.lv2/lv2core.ttl
          HINTS ${lv2_pc_dir}
          PATHS /usr/lib/lv2 /usr/local/lib/lv2 /usr/lib64/lv2 /usr/local/lib64/lv2
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
# The hosts under test see that bundle alone, through a folder of links of
# the build's: the folder that holds it holds every installed plugin too,
# an installed tovric among them.
set(TOVRIC_LV2_DATA_PATH ${CMAKE_BINARY_DIR}/lv2-data)
if(TOVRIC_SYSTEM_LV2_DIR)
  file(MAKE_DIRECTORY ${TOVRIC_LV2_DATA_PATH})
  file(CREATE_LINK ${TOVRIC_SYSTEM_LV2_DIR}/core.lv2 ${TOVRIC_LV2_DATA_PATH}/core.lv2 SYMBOLIC)
endif()

set(bundle_files ${TOVRIC_TURTLE} tovric${CMAKE_SHARED_MODULE_SUFFIX})
foreach(file ${TOVRIC_MODGUI_FILES})
  list(APPEND bundle_files modgui/${file})
endforeach()
list(SORT bundle_files)
list(JOIN bundle_files " " bundle_files)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
# Each value single-quoted for the shell, a quote in it (a home named
# d'Arc, say) written as '\''.
set(facts
  TOVRIC_URI "${TOVRIC_URI}"
  TOVRIC_VERSION "${PROJECT_VERSION}"
  TOVRIC_PROCESSOR "${TOVRIC_PROCESSOR}"
  TOVRIC_WINDOWS "${TOVRIC_WINDOWS}"
  TOVRIC_COMPILER "${CMAKE_CXX_COMPILER}"
  TOVRIC_MODULE "${TOVRIC_BUNDLE_DIR}/tovric${CMAKE_SHARED_MODULE_SUFFIX}"
  TOVRIC_LV2_PATH "${TOVRIC_LV2_PATH}"
  TOVRIC_BUNDLE_FILES "${bundle_files}"
  TOVRIC_LV2DIR "${LV2DIR}"
  TOVRIC_LV2_INCLUDE_DIR "${LV2_INCLUDE_DIR}"
  TOVRIC_SYSTEM_LV2_DIR "${TOVRIC_SYSTEM_LV2_DIR}"
  TOVRIC_LV2_DATA_PATH "${TOVRIC_LV2_DATA_PATH}"
  TOVRIC_EMULATOR "${emulator}"
  TOVRIC_TESTS_DIR "${CMAKE_BINARY_DIR}/tests"
  TOVRIC_OBJDUMP "${CMAKE_OBJDUMP}"
  TOVRIC_READELF "${CMAKE_READELF}"
  TOVRIC_STRIP "${CMAKE_STRIP}")
set(content "# Written by CMake for this build folder; scripts source it.\n")
while(facts)
  list(POP_FRONT facts name value)
  string(REPLACE "'" "'\\''" value "${value}")
  string(APPEND content "${name}='${value}'\n")
endwhile()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tovric-build.env CONTENT "${content}")
