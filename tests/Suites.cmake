# The suites that build folders of their own: the plugin as packagers build
# it on every processor, and the release. The test builds of the other
# processors are fixtures that both share.
# The build of each processor but this machine's (labelled builds too), and
# the Windows test builds (BUILD_DIR-NAME, as the windows preset makes
# them), whose harness the release's installers are checked with.
tovric_processors(names)
execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/processor.sh --windows list
                OUTPUT_VARIABLE windows OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" windows "${windows}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows.txt)
set(cross_fixtures)
set(windows_fixtures)
set(arm_hosts)
foreach(name IN LISTS names windows)
  if(name IN_LIST windows)
    set(labels release ${name})
    list(APPEND windows_fixtures cross_${name})
    foreach(field triple compiler)
      execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/processor.sh --windows ${field} ${name}
                      OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    set(compiler ${triple}-g++:${compiler})
  else()
    tovric_processor(${name} row)
    if(row_ARM_HOSTS STREQUAL "yes")
      list(APPEND arm_hosts ${name})
    endif()
    if(name STREQUAL TOVRIC_PROCESSOR)
      continue()
    endif()
    set(labels builds release ${name})
    list(APPEND cross_fixtures cross_${name})
    set(compiler ${row_TRIPLE}-g++:g++-${row_TRIPLE})
  endif()
  tovric_add_test(NAME cross_build_${name} FILE builds/cross_build.sh
                  ARGS ${CMAKE_BINARY_DIR} ${name} "${TOVRIC_WERROR}" SETUP cross_${name} LABELS ${labels}
                  NEEDS ${compiler})
endforeach()

foreach(part rows sweep paths)
  set(requires)
  if(NOT part STREQUAL "paths")
    set(requires ${cross_fixtures})
  endif()
  tovric_add_test(NAME builds_${part} FILE builds/builds.sh ARGS ${CMAKE_BINARY_DIR} ${part}
                  LABELS builds TIMEOUT 3600 REQUIRES ${requires})
endforeach()
# CXX kept by a cross build of arm64, configured again without it.
tovric_processor(arm64 row)
tovric_add_test(NAME builds_cross_compiler_kept FILE builds/builds_cross_compiler_kept.sh LABELS builds
                NEEDS clang++:clang ${row_TRIPLE}-g++:g++-${row_TRIPLE})

# Two runs of the release, checked by the tests that need them.
set(release release/release.sh)
tovric_add_test(NAME release_artefacts FILE ${release} ARGS ${CMAKE_BINARY_DIR} artefacts
                SETUP release LABELS release TIMEOUT 3600)
# Each part, the fixtures it needs beside the release's, and the programs
# (the Windows parts: Python reads the zips; Wine and NSIS run the
# installers).
set(wine wine makensis:nsis python3)
foreach(row refuses_changes reproducible:release archives:release packages:release,cross
        debian_source:release tarball:release windows_archives:release:python3
        windows_installers:release,windows:wine windows_guide:release:wine
        windows_judged:release,windows:wine)
  string(REPLACE ":" ";" row "${row}")
  list(GET row 0 part)
  list(LENGTH row count)
  set(requires)
  set(needs)
  if(count GREATER 1)
    list(GET row 1 fixtures)
    string(REPLACE "," ";" fixtures "${fixtures}")
    list(TRANSFORM fixtures REPLACE "^cross$" "${cross_fixtures}")
    list(TRANSFORM fixtures REPLACE "^windows$" "${windows_fixtures}")
    set(requires ${fixtures})
  endif()
  if(count GREATER 2)
    list(GET row 2 needs)
    list(TRANSFORM needs REPLACE "^wine$" "${wine}")
  endif()
  tovric_add_test(NAME release_${part} FILE ${release} ARGS ${CMAKE_BINARY_DIR} ${part}
                  LABELS release TIMEOUT 3600 REQUIRES ${requires} NEEDS ${needs})
endforeach()
tovric_add_test(NAME release_build_depends FILE release/release_build_depends.sh LABELS install)

# The release in Debian's own hosts of other processors, in a root of
# their userland under qemu (make check-arm-hosts downloads the userland):
# every processor whose hosts the release has (cmake/debian-releases.txt)
# selected, and each run.
tovric_add_test(NAME arm_hosts_selection FILE arm/arm_hosts_selection.sh LABELS arm-hosts)
tovric_add_test(NAME arm_hosts_selection_cases FILE arm/arm_hosts_selection_cases.sh LABELS tools)
foreach(name IN LISTS arm_hosts)
  tovric_add_test(NAME arm_hosts_${name} FILE arm/arm_hosts.sh ARGS ${CMAKE_BINARY_DIR} ${name}
                  LABELS arm-hosts ${name} REQUIRES release TIMEOUT 900)
endforeach()

# The README's path walked on a fresh root of each supported Debian release,
# as a user in an awkward home (tests/releases/walk.sh); on the newest, also
# .ci/run's suites as root. A release served by its package installs the
# release's .deb.
execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/debian-release.sh list
                OUTPUT_VARIABLE releases OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" releases "${releases}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/cmake/debian-releases.txt)
set(walk releases/walk.sh)
foreach(release IN LISTS releases)
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/debian-release.sh served ${release}
                  OUTPUT_VARIABLE served OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/debian-release.sh ci ${release}
                  OUTPUT_VARIABLE ci OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/debian-release.sh version ${release}
                  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
  # A release served by its package walks with the release's .deb. Testing
  # (early, with a version) is walked too, labelled early: make
  # check-releases runs it after the others and tells its failure.
  set(requires)
  if(served STREQUAL "package")
    set(requires release)
  endif()
  if(served STREQUAL "source" OR served STREQUAL "package")
    tovric_add_test(NAME walk_${release} FILE ${walk} ARGS ${CMAKE_BINARY_DIR} ${release}
                    LABELS releases ${release} TIMEOUT 5400 REQUIRES ${requires} NEEDS mmdebstrap)
  elseif(served STREQUAL "early" AND NOT version STREQUAL "-")
    tovric_add_test(NAME walk_${release} FILE ${walk} ARGS ${CMAKE_BINARY_DIR} ${release}
                    LABELS releases ${release} early TIMEOUT 5400 NEEDS mmdebstrap)
  endif()
  if(ci STREQUAL "yes")
    tovric_add_test(NAME walk_${release}_ci FILE ${walk} ARGS ${CMAKE_BINARY_DIR} ${release} ci
                    LABELS releases ${release} TIMEOUT 5400 NEEDS mmdebstrap)
  endif()
endforeach()
