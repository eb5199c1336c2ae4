#!/bin/sh
# The branch check (select_is_branch_free.sh) judged on run() as Clang 19 built it
# for arm64 at -O3: the listing of the source before the mask was hidden
# branches on the choice (b.hi) and must fail; the listing of today's
# source branches back to an early return placed before the loop, which
# is no loop, and must pass with one branch, the loop's own test. Then
# the bounds at their edges, on that listing with one line changed: one
# branch of each kind the row names (b.cond, cbz, tbnz) in the loop beside
# its own test fails; a helper that run() calls fails with one branch and
# passes with none, and one that the listing lacks fails.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
here=$source/tests/binary
fixtures=$here/select_check_judged
make_work
# An objdump that prints a saved listing: its last argument names it.
cat >"$work/objdump" <<'SCRIPT'
#!/bin/sh
for last; do :; done
cat "$last"
SCRIPT
chmod +x "$work/objdump"
# NAME | LISTING | VERDICT | WORDS | SED: the listing edited by SED (none:
# as saved), judged; VERDICT pass or fail, and the words the check prints.
run=_ZN12_GLOBAL__N_13runEPvj
callee=_ZN12_GLOBAL__N_113choose_sourceEffmm
# The helper, appended after a blank line: its choice a csetm, or a branch.
helper="\\\\n0000000000000840 <$callee>:\\n 840:\\tfcmp\\ts0, s1\\n 844:\\tcsetm\\tx0, hi\\n 848:\\tret"
branching="\\\\n0000000000000840 <$callee>:\\n 840:\\tfcmp\\ts0, s1\\n 844:\\tb.hi\\t848 <$callee+0x8>\\n 848:\\tret"
cat >"$work/cases" <<CASES
branch_on_choice | branch      | fail | FAIL: run() branches on the selection | none
early_return     | early-return | pass | , 1 in the per-sample loop           | none
one_bcond        | early-return | fail | FAIL: run() branches on the selection | s/^ 7f8:\tand\t.*/ 7f8:\tb.hi\t800 <$run+0x74>/
one_cbnz         | early-return | fail | FAIL: run() branches on the selection | s/^ 7f8:\tand\t.*/ 7f8:\tcbnz\tx8, 800 <$run+0x74>/
one_tbz          | early-return | fail | FAIL: run() branches on the selection | s/^ 7f8:\tand\t.*/ 7f8:\ttbz\tw8, #0, 800 <$run+0x74>/
helper_none      | early-return | pass | $callee: 0 conditional branches       | s/^ 7e4:\tbl\t.*/ 7e4:\tbl\t840 <$callee>/; \$a$helper
helper_one       | early-return | fail | FAIL: $callee, called by run(), branches | s/^ 7e4:\tbl\t.*/ 7e4:\tbl\t840 <$callee>/; \$a$branching
helper_missing   | early-return | fail | FAIL: run() calls $callee, which | s/^ 7e4:\tbl\t.*/ 7e4:\tbl\t840 <$callee>/
CASES
status=0
cases=0
while IFS='|' read -r name listing verdict words edit; do
  name=$(echo $name) listing=$(echo $listing) verdict=$(echo $verdict)
  words=$(printf "%s\n" "$words" | sed 's/^ *//; s/ *$//') edit=$(printf "%s\n" "$edit" | sed 's/^ *//')
  cases=$((cases + 1))
  saved=$fixtures/arm64-clang19-O3-$listing.objdump
  if [ "$edit" = none ]; then
    cp "$saved" "$work/$name.objdump"
  else
    sed "$edit" "$saved" >"$work/$name.objdump"
    ! cmp -s "$saved" "$work/$name.objdump" || { echo "FAIL: $name: the edit changes nothing"; status=1; continue; }
  fi
  result=pass
  sh "$here/select_is_branch_free.sh" "$work/$name.objdump" arm64 "$work/objdump" >"$work/out" 2>&1 || result=fail
  if [ "$result" != "$verdict" ]; then
    echo "FAIL: $name: the check's verdict is $result, not $verdict:"; cat "$work/out"; status=1
  elif ! grep -qF -- "$words" "$work/out"; then
    echo "FAIL: $name: $result, without saying '$words':"; cat "$work/out"; status=1
  else
    echo "$name: $result, as it should: $(grep -F -- "$words" "$work/out" | head -n 1)"
  fi
done <"$work/cases"
[ $cases -gt 0 ] || { echo "FAIL: no cases"; exit 1; }

# At the bound: run() of the Windows DLL as GCC 12 built it for x86-64 at
# -O3 has one conditional branch in its loop, the loop's own test, and
# passes; the same listing with its mask made one branch on the choice
# (jae over the XOR that picks Input 2) is one over, and fails.
# fixture | processor | passes (yes or no) | the words its output must hold
while IFS='|' read -r fixture name passes words; do
  if sh "$here/select_is_branch_free.sh" "$fixtures/$fixture" "$name" "$work/objdump" >"$work/out" 2>&1; then
    verdict=yes
  else
    verdict=no
  fi
  if [ "$verdict" != "$passes" ] || ! grep -qF "$words" "$work/out"; then
    echo "FAIL: $fixture: passes $verdict (wanted $passes), or its output lacks '$words':"
    cat "$work/out"; status=1
  else
    echo "$fixture: $(grep -F "$words" "$work/out" | head -n 1)"
  fi
done <<'CASES'
windows-x86_64-gcc12-O3.objdump|amd64|yes|, 1 in the per-sample loop
windows-x86_64-gcc12-O3-one-branch.objdump|amd64|no|2 in the per-sample loop
windows-x86_64-gcc12-O3-one-branch.objdump|amd64|no|FAIL: run() branches on the selection
CASES
exit $status
