# The suites that build folders of their own: the plugin as packagers build
# it on every processor, and the release. The test builds of the other
# processors are fixtures that both share.
tovric_processors(names)
set(cross_fixtures)
set(arm_hosts)
foreach(name IN LISTS names)
  tovric_processor(${name} row)
  if(row_ARM_HOSTS STREQUAL "yes")
    list(APPEND arm_hosts ${name})
  endif()
  if(NOT name STREQUAL TOVRIC_PROCESSOR)
    add_test(NAME cross_build_${name} COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/cross_build.sh
             ${CMAKE_BINARY_DIR} ${name} "${TOVRIC_WERROR}")
    set_tests_properties(cross_build_${name} PROPERTIES FIXTURES_SETUP cross_${name}
                         LABELS "builds;release;${name}" SKIP_RETURN_CODE 77)
    list(APPEND cross_fixtures cross_${name})
  endif()
endforeach()

# The Windows test builds (BUILD_DIR-NAME, as the windows preset makes
# them), whose harness the release's installers are checked with.
execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/processor.sh --windows list
                OUTPUT_VARIABLE windows OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" windows "${windows}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows.txt)
set(windows_fixtures)
foreach(name IN LISTS windows)
  add_test(NAME cross_build_${name} COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/cross_build.sh
           ${CMAKE_BINARY_DIR} ${name} "${TOVRIC_WERROR}")
  set_tests_properties(cross_build_${name} PROPERTIES FIXTURES_SETUP cross_${name}
                       LABELS "release;${name}" SKIP_RETURN_CODE 77)
  list(APPEND windows_fixtures cross_${name})
endforeach()

set(matrix ${CMAKE_CURRENT_SOURCE_DIR}/builds/build_matrix.sh)
foreach(part rows sweep paths)
  add_test(NAME builds_${part} COMMAND sh ${matrix} ${CMAKE_BINARY_DIR} ${part})
  set_tests_properties(builds_${part} PROPERTIES LABELS builds TIMEOUT 3600)
endforeach()
set_tests_properties(builds_rows builds_sweep PROPERTIES FIXTURES_REQUIRED "${cross_fixtures}")
add_test(NAME builds_cross_compiler_kept COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check_cross_compiler.sh)
set_tests_properties(builds_cross_compiler_kept PROPERTIES LABELS builds SKIP_RETURN_CODE 77)

# Two runs of the release, checked by the tests that need them.
set(release ${CMAKE_CURRENT_SOURCE_DIR}/release/check_release.sh)
add_test(NAME release_artefacts COMMAND sh ${release} ${CMAKE_BINARY_DIR} artefacts)
set_tests_properties(release_artefacts PROPERTIES FIXTURES_SETUP release LABELS release TIMEOUT 3600)
foreach(part refuses_changes reproducible archives packages debian_source tarball
        windows_archives windows_installers windows_guide windows_judged)
  add_test(NAME release_${part} COMMAND sh ${release} ${CMAKE_BINARY_DIR} ${part})
  set_tests_properties(release_${part} PROPERTIES LABELS release TIMEOUT 3600)
endforeach()
set_tests_properties(release_reproducible release_archives release_packages
                     release_debian_source release_tarball release_windows_archives
                     release_windows_installers release_windows_guide release_windows_judged
                     PROPERTIES FIXTURES_REQUIRED release)
set_tests_properties(release_packages PROPERTIES FIXTURES_REQUIRED "release;${cross_fixtures}")
set_tests_properties(release_windows_installers release_windows_judged PROPERTIES
                     FIXTURES_REQUIRED "release;${windows_fixtures}")
set_tests_properties(release_windows_archives release_windows_installers release_windows_guide
                     release_windows_judged PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME release_build_depends COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/check_build_depends.sh)
set_tests_properties(release_build_depends PROPERTIES LABELS install)

# The release in Debian's own hosts of other processors, in a root of
# their userland under qemu (make check-arm-hosts downloads the userland):
# every processor whose hosts the release has (cmake/debian-releases.txt)
# selected, and each run.
add_test(NAME arm_hosts_selection COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/arm/check_arm_selection.sh)
set_tests_properties(arm_hosts_selection PROPERTIES LABELS arm-hosts)
add_test(NAME arm_hosts_selection_cases COMMAND sh
         ${CMAKE_CURRENT_SOURCE_DIR}/arm/check_arm_selection_cases.sh)
set_tests_properties(arm_hosts_selection_cases PROPERTIES LABELS tools)
foreach(name IN LISTS arm_hosts)
  add_test(NAME arm_hosts_${name} COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/arm/check_arm_hosts.sh
           ${CMAKE_BINARY_DIR} ${name})
  set_tests_properties(arm_hosts_${name} PROPERTIES LABELS "arm-hosts;${name}"
                       FIXTURES_REQUIRED release SKIP_RETURN_CODE 77 TIMEOUT 900)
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
set(walk ${CMAKE_CURRENT_SOURCE_DIR}/releases/walk.sh)
foreach(release IN LISTS releases)
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/debian-release.sh served ${release}
                  OUTPUT_VARIABLE served OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/debian-release.sh ci ${release}
                  OUTPUT_VARIABLE ci OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(served STREQUAL "source" OR served STREQUAL "package")
    add_test(NAME walk_${release} COMMAND sh ${walk} ${CMAKE_BINARY_DIR} ${release})
    set_tests_properties(walk_${release} PROPERTIES LABELS "releases;${release}"
                         SKIP_RETURN_CODE 77 TIMEOUT 5400)
    if(served STREQUAL "package")
      set_tests_properties(walk_${release} PROPERTIES FIXTURES_REQUIRED release)
    endif()
  endif()
  # Testing (early, with a version) is walked too, labelled early: make
  # check-releases runs it after the others and tells its failure.
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/debian-release.sh version ${release}
                  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(served STREQUAL "early" AND NOT version STREQUAL "-")
    add_test(NAME walk_${release} COMMAND sh ${walk} ${CMAKE_BINARY_DIR} ${release})
    set_tests_properties(walk_${release} PROPERTIES LABELS "releases;${release};early"
                         SKIP_RETURN_CODE 77 TIMEOUT 5400)
  endif()
  if(ci STREQUAL "yes")
    add_test(NAME walk_${release}_ci COMMAND sh ${walk} ${CMAKE_BINARY_DIR} ${release} ci)
    set_tests_properties(walk_${release}_ci PROPERTIES LABELS "releases;${release}"
                         SKIP_RETURN_CODE 77 TIMEOUT 5400)
  endif()
endforeach()
