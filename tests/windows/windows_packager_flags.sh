#!/bin/sh
# The Windows DLL built as packagers build it, with their own flags and
# build types, each held to the same contract as the build's own: its PE
# tables, its select branch-free, and under Wine the harness's cases of the
# rule, the host's floating-point state and the calls run() makes.
# Fast-math among the flags is cancelled for the plugin (PackagerFlags.cmake),
# and no start-up file is linked (CMakeLists.txt), so none can change them.
# Usage: windows_packager_flags.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_work "${1:?usage: windows_packager_flags.sh BUILD_DIR}" packager-flags
here=$source/tests
status=0
n=0
# build type | CXXFLAGS | LDFLAGS
while IFS='|' read -r type cxxflags ldflags; do
  n=$((n + 1))
  dir=$work/build$n
  what="$type, CXXFLAGS '$cxxflags', LDFLAGS '$ldflags'"
  if ! CXXFLAGS=$cxxflags LDFLAGS=$ldflags cmake -S "$source" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/windows.cmake" -DTOVRIC_WINDOWS="$TOVRIC_WINDOWS" \
    -DCMAKE_BUILD_TYPE="$type" >"$dir.log" 2>&1 ||
    ! cmake --build "$dir" --target tovric >>"$dir.log" 2>&1; then
    echo "FAIL: $what does not build:"; cat "$dir.log"; status=1; continue
  fi
  dll=$dir/lv2/tovric.lv2/tovric.dll
  sh "$here/windows/windows_pe.sh" "$dll" "$TOVRIC_OBJDUMP" >"$dir.pe" 2>&1 ||
    { echo "FAIL: $what: its PE tables:"; cat "$dir.pe"; status=1; }
  sh "$here/binary/select_is_branch_free.sh" "$dll" "$TOVRIC_PROCESSOR" "$TOVRIC_OBJDUMP" >"$dir.select" 2>&1 ||
    { echo "FAIL: $what: its select:"; cat "$dir.select"; status=1; }
  if sh "$here/windows/windows_wine.sh" "$build" harness "$dll" floating_point_state imports_and_calls \
    rule_at_rand_max rule_at_the_ties out_of_range bit_for_bit >"$dir.out" 2>&1; then
    printf 'pass: %s: %s\n' "$what" "$(sed -n 's/ on .*//p' "$dir.out" | tail -n 1)"
  else
    verdict=$?
    [ "$verdict" -ne 77 ] || skip "$(cat "$dir.out")"
    echo "FAIL: $what, under Wine:"; cat "$dir.out"; status=1
  fi
done <<'ROWS'
Debug||
Release|-O2 -g -pipe -fstack-protector-strong -D_FORTIFY_SOURCE=2|-pipe -fstack-protector-strong
Release|-Ofast -ffast-math|-Ofast -ffast-math
MinSizeRel|-fno-omit-frame-pointer -funroll-loops|-Wl,-O1
ROWS
exit $status
