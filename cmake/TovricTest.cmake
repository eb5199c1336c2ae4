# tovric_add_test: every test of the project is declared by this function,
# in one call that says all there is to know of it:
#
#   tovric_add_test(NAME name FILE file
#                   [ARGS arg...] [COMMAND command arg...]
#                   [LABELS label...] [NEEDS program[:package]...] [SKIP reason]
#                   [SETUP fixture...] [REQUIRES fixture...] [CLEANUP fixture...]
#                   [TIMEOUT seconds] [ENVIRONMENT VAR=value...] [RESOURCE_LOCK name...]
#                   [SOURCES source...] [LIBRARIES library...])
#
# FILE is the test's own file, relative to the folder of the CMakeLists.txt
# that declares it, and is named after the test: the file of test NAME is
# NAME.EXT, or STEM.EXT where NAME is STEM_ROW (one script run on each row
# of a table, or in each of its variants: tests/release/release.sh is
# release_tarball, release_packages, ...).
# A test declared without its file, with a file that is not there, or with
# one not named after it stops the configure step, naming the test.
#
# A shell script runs as `sh FILE ARGS...`, a Python one as `python3 FILE
# ARGS...`; COMMAND runs something else (a program of the build, with
# ARGS) and FILE is then what the test is made of (the program's source).
# Else a C++ FILE is a GoogleTest program, built with SOURCES and
# LIBRARIES, each of its cases a test of its own.
#
# Each program NEEDS names is looked for when the build is configured; the
# package that brings it is the same name unless given after a colon. When
# one is missing, or a SKIP reason is given, the test is a skip that says
# why. A test skips by exiting 77, saying why (scripts/lib.sh's skip): what
# only the run can know (root or not, the archive, a file a later step
# installs) stays the test's own to tell.
# A program installed after the configure step is found when it runs again
# (a not-found program is looked for again each time). SETUP, REQUIRES and
# CLEANUP are the test's CTest fixtures.
function(tovric_add_test)
  cmake_parse_arguments(
    PARSE_ARGV 0 arg "" "NAME;FILE;SKIP;TIMEOUT"
    "ARGS;COMMAND;LABELS;NEEDS;SETUP;REQUIRES;CLEANUP;ENVIRONMENT;RESOURCE_LOCK;SOURCES;LIBRARIES")
  set(name ${arg_NAME})
  if(NOT name)
    message(FATAL_ERROR "tovric_add_test: a test declared without a NAME")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "test ${name}: tovric_add_test has no argument '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  if(NOT arg_FILE)
    message(FATAL_ERROR "test ${name}: declared without its FILE")
  endif()
  get_filename_component(file ${arg_FILE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
  if(NOT EXISTS ${file} OR IS_DIRECTORY ${file})
    message(FATAL_ERROR "test ${name}: its FILE ${shown} does not exist")
  endif()
  get_filename_component(stem ${file} NAME_WLE)
  string(FIND "${name}" "${stem}_" at)
  if(NOT name STREQUAL stem AND NOT at EQUAL 0)
    message(FATAL_ERROR "test ${name}: its FILE ${shown} is not named after it "
                        "(the file of test ${name} is ${name}.EXT, or STEM.EXT where ${name} is STEM_ROW)")
  endif()
  get_filename_component(extension ${file} LAST_EXT)

  if(extension STREQUAL ".cpp" AND NOT arg_COMMAND AND NOT arg_SKIP)
    _tovric_add_gtest(${name} ${file})
    return()
  endif()

  set(reason ${arg_SKIP})
  foreach(need IN LISTS arg_NEEDS)
    string(REPLACE ":" ";" parts "${need}")
    list(GET parts 0 program)
    list(LENGTH parts count)
    if(count GREATER 1)
      list(GET parts 1 package)
    else()
      set(package ${program})
    endif()
    string(MAKE_C_IDENTIFIER "TOVRIC_PROGRAM_${program}" variable)
    find_program(${variable} ${program} NO_CMAKE_FIND_ROOT_PATH
                 DOC "${program}, which tests need (Debian package ${package})")
    if(NOT ${variable} AND NOT reason)
      set(reason "${program} is not installed (Debian package ${package})")
    endif()
  endforeach()

  if(reason)
    # The skip's reason, told by the test when it runs, as a script would.
    set(command sh -c [[printf 'skipped: %s\n' "$1" && exit 77]] sh "${reason}")
  elseif(arg_COMMAND)
    set(command ${arg_COMMAND} ${arg_ARGS})
  elseif(extension STREQUAL ".sh")
    set(command sh ${file} ${arg_ARGS})
  elseif(extension STREQUAL ".py")
    set(command ${TOVRIC_PYTHON} ${file} ${arg_ARGS})
  else()
    message(FATAL_ERROR "test ${name}: no way to run its FILE ${shown} (a .sh, .py or .cpp, or give COMMAND)")
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  # One property a call: a value may be a list (labels, variables).
  foreach(pair LABELS:LABELS SETUP:FIXTURES_SETUP REQUIRES:FIXTURES_REQUIRED
          CLEANUP:FIXTURES_CLEANUP TIMEOUT:TIMEOUT ENVIRONMENT:ENVIRONMENT
          RESOURCE_LOCK:RESOURCE_LOCK)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 key)
    list(GET pair 1 property)
    if(DEFINED arg_${key})
      set_tests_properties(${name} PROPERTIES ${property} "${arg_${key}}")
    endif()
  endforeach()
endfunction()

# A GoogleTest program of the module's tests: it loads the plugin by its
# path, as a host does; its cases are found when it first runs.
function(_tovric_add_gtest name file)
  add_executable(${name} ${file} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${LV2_INCLUDE_DIR} ${PROJECT_SOURCE_DIR}/tests
                             ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE ${TOVRIC_HARNESS_DEFINITIONS})
  target_compile_options(${name} PRIVATE ${TOVRIC_WARNINGS})
  if(TOVRIC_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/sanitizer_options.cpp)
    target_compile_definitions(${name} PRIVATE TOVRIC_SANITIZED)
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT TOVRIC_NATIVE_RUNNER)
    target_compile_definitions(${name} PRIVATE TOVRIC_EMULATED)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest_main Threads::Threads ${CMAKE_DL_LIBS}
                        ${arg_LIBRARIES})
  # Symbols the test defines (rand, malloc) must be visible to the module.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${name} tovric)
  # One label: the discovery's scripts split a list of them.
  set(properties LABELS ${arg_LABELS})
  if(arg_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()
