#!/bin/sh
# Configures and builds the test build of another processor beside this
# one, BUILD_DIR-NAME (the cross preset's folder), for the suites that run
# its test programs; or of a Windows build, NAME a row of
# cmake/windows.txt (the windows preset's folder). Skipped
# without its cross compiler (its declaration finds it).
# Usage: cross_build.sh BUILD_DIR NAME [WERROR]
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
case ${2:?usage: cross_build.sh BUILD_DIR NAME [WERROR]} in
windows-*)
  set -- "$1" "$2" "${3:-OFF}" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/windows.cmake" -DTOVRIC_WINDOWS="$2"
  ;;
*)
  set -- "$1" "$2" "${3:-OFF}" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/cross.cmake" -DTOVRIC_PROCESSOR="$2"
  ;;
esac
build=$1 name=$2 werror=$3
shift 3
cmake -S "$source" -B "$build-$name" "$@" -DBUILD_TESTING=ON -DTOVRIC_WERROR="$werror" >/dev/null
cmake --build "$build-$name" -j "$(nproc)" >/dev/null
echo "built $build-$name"
