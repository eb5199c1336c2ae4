# Packagers pass their own flags. Whatever they are, the plugin keeps its
# exact rule and leaves the host's floating-point mode alone.
#
# Fast-math breaks the NaN rule, and on the link line -ffast-math, -Ofast
# and -funsafe-math-optimizations pull in start-up code that turns on
# flush-to-zero for the whole host process as soon as it loads the plugin.
# Such flags are cancelled for the plugin, not refused: they come from
# recipes that pass one set of flags to a whole distribution (CFLAGS copied
# into LDFLAGS), and the plugin builds right with the rest of them.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(flag_places CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_${config}
      CMAKE_MODULE_LINKER_FLAGS CMAKE_MODULE_LINKER_FLAGS_${config})

  # Name each one, and where it came from, so that nobody wonders why it
  # had no effect: fast-math and its parts, which -fno-fast-math cancels as
  # well. user_flags gathers them all, in command-line order.
  set(fast_math_flags -Ofast -ffast-math -funsafe-math-optimizations -ffinite-math-only
      -ffp-model=fast -fno-signed-zeros -fassociative-math -freciprocal-math
      -fno-trapping-math -fno-math-errno -fno-honor-nans -fno-honor-infinities)
  list(JOIN fast_math_flags "|" fast_math_regex)
  set(fast_math_regex "(^| )(${fast_math_regex})( |$)")
  set(user_flags "")
  foreach(place ${flag_places})
    string(APPEND user_flags " ${${place}}")
    # Each flag is matched with its own spaces, so a second pass finds
    # neighbours that the first one joined.
    string(REGEX REPLACE " " "  " spaced " ${${place}} ")
    string(REGEX MATCHALL "${fast_math_regex}" found "${spaced}")
    if(found)
      string(REPLACE " " "" found "${found}")
      set(ofast "")
      if("-Ofast" IN_LIST found)
        set(ofast " (-Ofast builds as -O3)")
      endif()
      list(JOIN found " " found)
      message(WARNING "tovric: the plugin is built without ${found} (from "
        "${place})${ofast}: fast-math would break its rule for NaN "
        "probabilities and link start-up code that switches the host to "
        "flush-to-zero.")
    endif()
  endforeach()

  # After the user's compile flags, which come first on the command line.
  target_compile_options(tovric PRIVATE -fno-fast-math)

  # On the link line the user's LDFLAGS come after the target's link
  # options; only the libraries come later, so the cancelling flags go
  # there. -Ofast is -O3 with fast-math, and only a later -O level keeps its
  # start-up code out of the link: keep the level, drop the rest.
  set(cancel -fno-fast-math -fno-unsafe-math-optimizations)
  string(REGEX MATCHALL "(^|[ ;])-O[^ ;]*" levels " ${user_flags}")
  list(LENGTH levels count)
  if(count GREATER 0)
    list(GET levels -1 last)
    if(last MATCHES "-Ofast$")
      target_compile_options(tovric PRIVATE -O3)
      list(PREPEND cancel -O3)
    endif()
  endif()
  target_link_libraries(tovric PRIVATE ${cancel})

  # Debug information names no checkout path, so that builds of one source
  # from different directories give the same bytes.
  target_compile_options(tovric PRIVATE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
