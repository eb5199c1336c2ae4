#!/bin/sh
# The Lua mirror of the test signal, which Ardour plays, makes the very
# same samples as test_signal.hpp: run under Lua 5.3 (Ardour's), dumped,
# and compared by judge_render. Skipped without lua5.3
# (its declaration finds it).
# Usage: signal_mirror.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:-build}"
here=$source/tests/ardour
make_work
dump=$work/signal
lua5.3 "$here/dump_signal.lua" "$here/tovric_test_signal.lua" "$dump"
"$TOVRIC_TESTS_DIR/judge_render" same "$dump" --no-specials
