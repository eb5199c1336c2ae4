#!/bin/sh
# Builds the plugin alone as packagers do, once per configuration (their
# flags, build types, compilers and processors), and points the module
# tests at each library: those of the native build BUILD_DIR, and for the
# other processors those of BUILD_DIR-NAME, run under their emulator. The
# tests check the rule, the host's floating-point environment (a quiet NaN
# raises nothing), no system call in run(), no heap use and the exports.
# Every library's run() must be free of branches on the selection; native
# optimised builds must also stay within the bounds of scripts/
# instructions.sh: the plugin's own instructions and mispredicted branches
# per sample under callgrind, the C library's rand() left out.
# The compilers are the release's (cmake/debian-releases.txt: gcc, clang);
# the cross ones are Debian's cross GCC, g++-TRIPLE, and the same Clang.
# Then a sweep: every processor, GCC and Clang, each optimisation level
# and LTO, held to the branch check, the quiet-NaN test and the rule.
# Last, two RelWithDebInfo builds from checkouts at different paths must be
# the same bytes.
# PART: rows (the configurations), sweep, or paths (the two checkouts).
# Usage: builds.sh BUILD_DIR PART
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
part=${2:?usage: builds.sh BUILD_DIR rows|sweep|paths}
build_work "${1:-build}" "matrix-$part"
cross=$(processor cross)

# cmake -S SOURCE -B DIR ARG..., with TARGET's cross toolchain but for the
# native build. The toolchain's path is one argument: the checkout's path
# may hold spaces.
configure() { # TARGET DIR ARG...
  target_=$1 dir_=$2
  shift 2
  if [ "$target_" = native ]; then
    cmake -S "$source" -B "$dir_" "$@"
  else
    cmake -S "$source" -B "$dir_" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/cross.cmake" \
      -DTOVRIC_PROCESSOR="$target_" "$@"
  fi
}
# Debian's own flags for an architecture, hardening included.
debflags() { # TARGET VARIABLE...
  target=$1
  shift
  [ "$target" = native ] && target=$(dpkg --print-architecture)
  for variable in "$@"; do
    DEB_HOST_ARCH=$target DEB_BUILD_MAINT_OPTIONS=hardening=+all \
      dpkg-buildflags --get "$variable" 2>/dev/null
  done | tr '\n' ' '
}
# A fact of an architecture's test build.
fact() { # TARGET NAME
  dir=$build
  [ "$1" = native ] || dir=$build-$1
  (. "$dir/tovric-build.env" && eval "echo \"\$$2\"")
}
# The test programs for an architecture, and how to run them.
tests_dir() { fact "$1" TOVRIC_TESTS_DIR; }
runner() { fact "$1" TOVRIC_EMULATOR; }
objdump_for() { [ "$1" = native ] || fact "$1" TOVRIC_OBJDUMP; }

for target in $cross; do
  [ "$part" = paths ] || [ -x "$(tests_dir "$target")/plugin_test" ] ||
    die "build the $target tests first (make check-$target)"
done

# This release's compilers, from the table: g++-12 and clang-14 name the
# C++ drivers g++-12 and clang++-14.
release_compiler() { # gcc|clang
  program=$(debian_release "$1" native) || exit 2
  case $1 in clang) program=$(echo "$program" | sed 's/^clang/clang++/') ;; esac
  command -v "$program" >/dev/null ||
    die "$program, this release's $1, is missing (make check-builds installs it)"
  echo "$program"
}
gxx=$(release_compiler gcc)
clangxx=$(release_compiler clang)

# The compilers the build supports there (processors.txt): Clang 14, say,
# compiles the quiet comparison to RISC-V's signalling one.
compilers() {
  name=$1
  [ "$name" = native ] && name=$(processor native)
  processor compilers "$name" | sed "s/gcc/$gxx/; s/clang/$clangxx/; s/,/ /g"
}

# name | processor | compiler | build type | CXXFLAGS | LDFLAGS | extra CMake |
# bounds: all (branches, instructions, mispredicts) or branches
configurations() {
  cat <<ROWS
debian|native|$gxx|None|$(debflags native CPPFLAGS CXXFLAGS)|$(debflags native LDFLAGS)||all
release|native|$gxx|Release||||all
o3|native|$gxx|None|-O3|||all
o3-fast-math|native|$gxx|None|-O3 -ffast-math|||all
ofast-native|native|$gxx|Release|-Ofast -march=native|||all
clang-o3-fast-math|native|$clangxx|None|-O3 -ffast-math|||all
ldflags-fast-math|native|$gxx|None|-O2|-ffast-math||all
ldflags-ofast|native|$gxx|None|-O2|-Ofast||all
ldflags-unsafe-math|native|$gxx|None|-O2|-funsafe-math-optimizations||all
clang-ldflags-fast-math|native|$clangxx|None|-O2|-ffast-math||all
config-ldflags-ofast|native|$gxx|Release|||-DCMAKE_MODULE_LINKER_FLAGS_RELEASE=-Ofast|all
x87|native|$gxx|None|-O2 -mfpmath=387|||branches
debug|native|$gxx|Debug||||branches
minsizerel|native|$gxx|MinSizeRel||||all
relwithdebinfo|native|$gxx|RelWithDebInfo||||all
lto|native|$gxx|Release|||-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON|all
clang-release|native|$clangxx|Release||||all
clang-o2|native|$clangxx|None|-O2|||all
intel-syntax|native|$gxx|Release|-masm=intel|||all
ROWS
  for target in $cross; do
    cat <<ROWS
$target-release|$target|$gxx|Release||||branches
$target-debian|$target|$gxx|None|$(debflags "$target" CPPFLAGS CXXFLAGS)|$(debflags "$target" LDFLAGS)||branches
$target-ldflags-fast-math|$target|$gxx|None|-O2|-ffast-math||branches
ROWS
    [ "$(compilers "$target")" = "$gxx" ] || echo "$target-clang-release|$target|$clangxx|Release||||branches"
  done
}

# Runs the module tests of TARGET against MODULE; prints the failures.
module_tests() { # TARGET MODULE LOG TEST...
  target=$1 module=$2 log=$3
  shift 3
  for t in "$@"; do
    # shellcheck disable=SC2046 # the emulator's command is words
    TOVRIC_MODULE=$module $(runner "$target") "$(tests_dir "$target")/$t" >>"$log" 2>&1 || echo "$t"
  done
}

# The conditional branches in MODULE's per-sample loop, or FAIL when the
# branch check fails; its report goes to LOG.
loop_branches() { # TARGET MODULE LOG
  name=$1
  [ "$name" != native ] || name=$(processor native)
  # shellcheck disable=SC2046 # no objdump is no argument
  if sh "$source/tests/binary/select_is_branch_free.sh" "$2" "$name" $(objdump_for "$1") >"$3.select" 2>&1; then
    sed -n 's/.*, \([0-9]*\) in the per-sample loop/\1/p' "$3.select"
  else
    cat "$3.select" >>"$3"
    echo FAIL
  fi
}

tests="plugin_test stress_test alloc_test fpenv_test realtime_test"
failed=0
report=$work/report.txt
: >"$report"

if [ "$part" = rows ]; then
printf '%-26s %-6s %-8s %-9s %12s %14s %-9s\n' configuration tests "FP env" "loop br." \
  "own instr." "own mispred." bounds >"$report"
while IFS='|' read -r name target cxx type cxxflags ldflags extra bounded; do
  dir=$work/$name
  log=$dir.log
  # shellcheck disable=SC2086 # the extra CMake arguments are words
  if ! CXX=$cxx CXXFLAGS=$cxxflags LDFLAGS=$ldflags configure "$target" "$dir" \
      -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF $extra >"$log" 2>&1 ||
     ! cmake --build "$dir" --target tovric >>"$log" 2>&1; then
    echo "$name: build failed"; cat "$log"; failed=1; continue
  fi
  module=$dir/lv2/tovric.lv2/tovric.so
  verdict=pass fpenv=pass
  # shellcheck disable=SC2086 # the tests' names are words
  for t in $(module_tests "$target" "$module" "$log" $tests); do
    echo "$name: $t failed"
    if [ "$t" = fpenv_test ]; then fpenv=FAIL; else verdict=FAIL; fi
  done
  READELF=$(build_fact "$dir" TOVRIC_READELF) \
    sh "$source/tests/binary/exports.sh" "$module" >>"$log" 2>&1 ||
    { echo "$name: exports check failed"; verdict=FAIL; }
  branches=$(loop_branches "$target" "$module" "$log")
  [ "$branches" != FAIL ] || { echo "$name: run() branches on the selection"; verdict=FAIL; }
  instructions=- mispredicts=- bounds=-
  if [ "$target" = native ]; then
    # shellcheck disable=SC2046 # the judge prints three words
    set -- $(TOVRIC_MODULE=$module sh "$source/scripts/instructions.sh" "$build" --judge 2>>"$log")
    instructions=${1:-FAIL} mispredicts=${2:-FAIL} judged=${3:-FAIL}
    if [ "$bounded" = all ]; then
      bounds=$judged
      [ "$bounds" = within ] ||
        echo "$name: $instructions instructions, $mispredicts mispredicts per sample in the plugin: $bounds (see $log)"
    fi
  fi
  [ "$verdict" = pass ] && [ "$fpenv" = pass ] && [ "$bounds" != EXCEEDED ] || failed=1
  printf '%-26s %-6s %-8s %-9s %12s %14s %-9s\n' "$name" "$verdict" "$fpenv" "$branches" \
    "$instructions" "$mispredicts" "$bounds" >>"$report"
done <<EOF_ROWS
$(configurations)
EOF_ROWS

fi

if [ "$part" = sweep ]; then
# The sweep: one build folder per processor and compiler, reconfigured for
# each level, so that only the plugin's one file is compiled again.
printf '%-9s %-8s %s\n' processor compiler "-O0 -O1 -O2 -O3 -Os LTO: conditional branches in the per-sample loop, or FAIL" >>"$report"
for target in native $cross; do
  for cxx in $(compilers "$target"); do
    dir=$work/sweep-$target-$cxx
    log=$dir.log
    line=""
    for level in -O0 -O1 -O2 -O3 -Os lto; do
      lto=OFF flags=$level ldflags=""
      [ "$level" = lto ] && lto=ON flags=-O2
      # binutils 2.40's BFD linker aborts on Clang's LTO objects for armhf.
      [ "$level $target $cxx" = "lto armhf $clangxx" ] && ldflags=-fuse-ld=lld
      if ! CXX=$cxx configure "$target" "$dir" -DCMAKE_BUILD_TYPE=None \
          -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=$lto \
          -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
          -DBUILD_TESTING=OFF >>"$log" 2>&1 ||
         ! cmake --build "$dir" --target tovric >>"$log" 2>&1; then
        echo "sweep $target $cxx $level: build failed"; failed=1; line="$line build-FAIL"; continue
      fi
      module=$dir/lv2/tovric.lv2/tovric.so
      cell=$(loop_branches "$target" "$module" "$log")
      [ -z "$(module_tests "$target" "$module" "$log" plugin_test fpenv_test)" ] || cell=FAIL
      [ "$cell" = FAIL ] && { echo "sweep $target $cxx $level: failed (see $log)"; failed=1; }
      line="$line $cell"
    done
    printf '%-9s %-8s%s\n' "$target" "$cxx" "$line" >>"$report"
  done
done
echo >>"$report"

fi

if [ "$part" = paths ]; then
# Two checkouts at different paths, RelWithDebInfo: the same library bytes.
for checkout in a "b-at-a-longer-path"; do
  copy=$work/checkouts/$checkout/tovric
  mkdir -p "$copy"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp --parents -t "$copy")
  cmake -S "$copy" -B "$copy/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$copy/build" --target tovric >/dev/null
done
if cmp -s "$work/checkouts/a/tovric/build/lv2/tovric.lv2/tovric.so" \
  "$work/checkouts/b-at-a-longer-path/tovric/build/lv2/tovric.lv2/tovric.so"; then
  echo "RelWithDebInfo from two checkout paths: identical bytes" >>"$report"
else
  echo "RelWithDebInfo from two checkout paths: the libraries differ" >>"$report"
  failed=1
fi

fi

cat "$report"
if [ $failed -ne 0 ]; then
  echo "build matrix: FAILED (logs in $work)"
  exit 1
fi
echo "build matrix: every configuration passed"
