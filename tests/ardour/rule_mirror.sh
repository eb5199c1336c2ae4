#!/bin/sh
# The Lua judge that Ardour runs (bench/ardour/tovric_check.lua) demands,
# at every frame of the test signal, what the C++ judge demands, which is
# held to the rule's cases (tests/support/rule_cases.txt): run under Lua
# 5.3 (Ardour's), and compared by judge_render. A copy of it with one case
# changed must fail. Exits 77 (skipped) without lua5.3.
# Usage: rule_mirror.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:-build}"
check=$source/bench/ardour/tovric_check.lua
signal=$source/tests/ardour/tovric_test_signal.lua
dump=$source/tests/ardour/dump_demands.lua
judge=$TOVRIC_TESTS_DIR/judge_render
need_command lua5.3 lua5.3
make_work

lua5.3 "$dump" "$check" "$signal" "$work/demands"
"$judge" demands "$work/demands" --no-specials

# The wrong copy: NaN's segment demands Input 1.
sed 's/if segment == 2 or segment == 3 then return 2 end/if segment == 2 then return 2 end if segment == 3 then return 1 end/' \
  "$check" >"$work/wrong.lua"
! cmp -s "$check" "$work/wrong.lua" || { echo "FAIL: the wrong copy changes nothing in $check"; exit 1; }
lua5.3 "$dump" "$work/wrong.lua" "$signal" "$work/wrong"
if "$judge" demands "$work/wrong" --no-specials >"$work/wrong.out"; then
  cat "$work/wrong.out"
  echo "FAIL: a judge that demands Input 1 at a NaN probability passes"
  exit 1
fi
grep -q "probability NaN): the mirror demands Input 1, the judge Input 2" "$work/wrong.out" ||
  { cat "$work/wrong.out"; echo "FAIL: the wrong copy fails, but not at NaN"; exit 1; }
echo "pass: a copy that demands Input 1 at NaN fails: $(head -n 1 "$work/wrong.out")"
