#!/bin/sh
# The Lua mirror of the test signal, which Ardour plays, makes the very
# same samples as test_signal.hpp: run under Lua 5.3 (Ardour's), dumped,
# and compared by judge_render. Exits 77 (skipped) without lua5.3.
# Usage: check_signal_mirror.sh BUILD_DIR
set -eu
build=$(cd "${1:-build}" && pwd)
. "$build/tovric-build.env"
here=$(cd "$(dirname "$0")" && pwd)
command -v lua5.3 >/dev/null || { echo "skipped: lua5.3 is not installed (Debian package lua5.3)"; exit 77; }
dump=$(mktemp)
trap 'rm -f "$dump"' EXIT
lua5.3 "$here/dump_signal.lua" "$here/tovric_test_signal.lua" "$dump"
"$TOVRIC_TESTS_DIR/judge_render" same "$dump" --no-specials
