# Packagers pass their own flags. Whatever they are, the plugin keeps its
# exact rule and leaves the host's floating-point mode alone. Target options
# come after CMAKE_CXX_FLAGS on the command line, so these win.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # Fast-math breaks the NaN rule, and on the link line -ffast-math, -Ofast
  # and -funsafe-math-optimizations pull in start-up code that turns on
  # flush-to-zero for the whole host process as soon as it loads the plugin.
  target_compile_options(tovric PRIVATE -fno-fast-math)
  target_link_options(tovric PRIVATE -fno-fast-math -fno-unsafe-math-optimizations)

  # -Ofast is -O3 with fast-math, and only a later -O level keeps its start-up
  # code out of the link: keep the level, drop the rest.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(user_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} "
                 "${CMAKE_MODULE_LINKER_FLAGS} ${CMAKE_MODULE_LINKER_FLAGS_${config}}")
  string(REGEX MATCHALL "(^|[ ;])-O[^ ;]*" levels " ${user_flags}")
  list(LENGTH levels count)
  if(count GREATER 0)
    list(GET levels -1 last)
    if(last MATCHES "-Ofast$")
      target_compile_options(tovric PRIVATE -O3)
      target_link_options(tovric PRIVATE -O3)
    endif()
  endif()

  # Debug information names no checkout path, so that builds of one source
  # from different directories give the same bytes.
  target_compile_options(tovric PRIVATE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
