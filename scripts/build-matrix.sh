#!/bin/sh
# Builds the plugin alone as packagers do, once per configuration (their
# flags, build types and compilers), and points the module tests of the
# normal build BUILD_DIR at each library: the rule, the host's
# floating-point environment, no system call in run(), no heap use, the
# exports. Optimised builds must also stay branch-free and within eight
# instructions per sample of the bare rand() loop (callgrind). Last, two
# RelWithDebInfo builds from checkouts at different paths must be the same
# bytes. Usage: build-matrix.sh BUILD_DIR
set -eu
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
work=$build/matrix
rm -rf "$work"
mkdir -p "$work"
max_instructions=8
max_mispredicts=0.02

deb_cxxflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
deb_cppflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
deb_ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)

# name | compiler | build type | CXXFLAGS | LDFLAGS | extra CMake | bounded
configurations() {
  cat <<ROWS
debian|g++|None|$deb_cppflags $deb_cxxflags|$deb_ldflags||yes
release|g++|Release||||yes
o3|g++|None|-O3|||yes
o3-fast-math|g++|None|-O3 -ffast-math|||yes
ofast-native|g++|Release|-Ofast -march=native|||yes
clang-o3-fast-math|clang++|None|-O3 -ffast-math|||yes
x87|g++|None|-O2 -mfpmath=387|||no
debug|g++|Debug||||no
minsizerel|g++|MinSizeRel||||yes
relwithdebinfo|g++|RelWithDebInfo||||yes
lto|g++|Release|||-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON|yes
clang-release|clang++|Release||||yes
clang-o2|clang++|None|-O2|||yes
intel-syntax|g++|Release|-masm=intel|||yes
ROWS
}

tests="plugin_test stress_test alloc_test fpenv_test realtime_test"
failed=0
report=$work/report.txt
printf '%-20s %-6s %-8s %13s %16s %-10s\n' configuration tests "FP env" "instr. over" "mispred. over" "bounds" >"$report"

while IFS='|' read -r name cxx type cxxflags ldflags extra bounded; do
  dir=$work/$name
  log=$dir.log
  # shellcheck disable=SC2086
  if ! CXX=$cxx CXXFLAGS=$cxxflags LDFLAGS=$ldflags cmake -S "$source" -B "$dir" \
      -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF $extra >"$log" 2>&1 ||
     ! cmake --build "$dir" --target tovric >>"$log" 2>&1; then
    echo "$name: build failed"; cat "$log"; failed=1; continue
  fi
  module=$dir/lv2/tovric.lv2/tovric.so
  verdict=pass fpenv=pass
  for t in $tests; do
    if ! TOVRIC_MODULE=$module "$build/tests/$t" >>"$log" 2>&1; then
      echo "$name: $t failed"
      if [ "$t" = fpenv_test ]; then fpenv=FAIL; else verdict=FAIL; fi
    fi
  done
  sh "$source/tests/check_exports.sh" "$module" >>"$log" 2>&1 ||
    { echo "$name: exports check failed"; verdict=FAIL; }
  set -- $(TOVRIC_MODULE=$module sh "$source/scripts/instructions.sh" "$build" --over)
  instructions=$1 mispredicts=$2
  bounds=-
  if [ "$bounded" = yes ]; then
    sh "$source/tests/check_select.sh" "$module" >>"$log" 2>&1 ||
      { echo "$name: the select is not a conditional move"; verdict=FAIL; }
    bounds=$(echo "$instructions $mispredicts" | awk -v i=$max_instructions -v m=$max_mispredicts \
      '{ print ($1 <= i && $2 <= m) ? "within" : "EXCEEDED" }')
    [ "$bounds" = within ] || echo "$name: $instructions instructions, $mispredicts mispredicts per sample over the floor"
  fi
  [ "$verdict" = pass ] && [ "$fpenv" = pass ] && [ "$bounds" != EXCEEDED ] || failed=1
  printf '%-20s %-6s %-8s %13s %16s %-10s\n' "$name" "$verdict" "$fpenv" "$instructions" "$mispredicts" "$bounds" >>"$report"
done <<EOF_ROWS
$(configurations)
EOF_ROWS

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

cat "$report"
if [ $failed -ne 0 ]; then
  echo "build matrix: FAILED (logs in $work)"
  exit 1
fi
echo "build matrix: every configuration passed"
