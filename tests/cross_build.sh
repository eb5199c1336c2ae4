#!/bin/sh
# Configures and builds the test build of another processor beside this
# one, BUILD_DIR-NAME (the cross preset's folder), for the suites that run
# its test programs. Exits 77 (skipped) without its cross compiler.
# Usage: cross_build.sh BUILD_DIR NAME [WERROR]
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
triple=$(processor triple "${2:?usage: cross_build.sh BUILD_DIR NAME [WERROR]}")
need_command "$triple-g++" "g++-$triple"
cmake -S "$source" -B "$1-$2" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/cross.cmake" \
  -DTOVRIC_PROCESSOR="$2" -DBUILD_TESTING=ON -DTOVRIC_WERROR="${3:-OFF}" >/dev/null
cmake --build "$1-$2" -j "$(nproc)" >/dev/null
echo "built $1-$2"
