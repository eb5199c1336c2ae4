#!/bin/sh
# A cross build folder keeps the compiler of its first configure, as CMake
# keeps CXX: configured with CXX=clang++, then again without it, it still
# builds the plugin with Clang, for its processor. Skipped
# without Clang or the cross compiler (its declaration finds them).
# Usage: builds_cross_compiler_kept.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
name=arm64
make_work
configure() {
  cmake -S "$source" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/cross.cmake" \
    -DTOVRIC_PROCESSOR=$name >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
  build_facts "$work/build"
}
CXX=clang++ configure
case $TOVRIC_COMPILER in *clang*) ;; *) echo "FAIL: CXX=clang++ configured $TOVRIC_COMPILER"; exit 1 ;; esac
unset CXX
configure
case $TOVRIC_COMPILER in
*clang*) ;;
*) echo "FAIL: configured again without CXX, the folder switched to $TOVRIC_COMPILER"; exit 1 ;;
esac
cmake --build "$work/build" --target tovric >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
processor matches $name "$TOVRIC_MODULE" ||
  { echo "FAIL: configured again without CXX, the folder built for another processor"; exit 1; }
echo "$name: configured with CXX=clang++, then without: still Clang, still $name"
