#!/bin/sh
# The branch check (check_select.sh) judged on run() as Clang 19 built it
# for arm64 at -O3: the listing of the source before the mask was hidden
# branches on the choice (b.hi) and must fail; the listing of today's
# source branches back to an early return placed before the loop, which
# is no loop, and must pass with one branch, the loop's own test.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
here=$source/tests
fixtures=$here/fixtures/select
make_work
# An objdump that prints a saved listing: its last argument names it.
cat >"$work/objdump" <<'SCRIPT'
#!/bin/sh
for last; do :; done
cat "$last"
SCRIPT
chmod +x "$work/objdump"
status=0
if sh "$here/check_select.sh" "$fixtures/arm64-clang19-O3-branch.objdump" arm64 "$work/objdump" >"$work/out" 2>&1; then
  echo "FAIL: a loop that branches on the choice passes:"; cat "$work/out"; status=1
else
  grep -q "FAIL: run() branches on the selection" "$work/out" ||
    { echo "FAIL: the check failed, but not on the branch:"; cat "$work/out"; status=1; }
  head -n 1 "$work/out"
fi
if sh "$here/check_select.sh" "$fixtures/arm64-clang19-O3-early-return.objdump" arm64 "$work/objdump" >"$work/out" 2>&1; then
  grep -q ", 1 in the per-sample loop" "$work/out" ||
    { echo "FAIL: not one branch in the loop:"; cat "$work/out"; status=1; }
  head -n 1 "$work/out"
else
  echo "FAIL: a branch-free loop after an early return fails:"; cat "$work/out"; status=1
fi

# At the bound: run() of the Windows DLL as GCC 12 built it for x86-64 at
# -O3 has one conditional branch in its loop, the loop's own test, and
# passes; the same listing with its mask made one branch on the choice
# (jae over the XOR that picks Input 2) is one over, and fails.
# fixture | processor | passes (yes or no) | the words its output must hold
while IFS='|' read -r fixture name passes words; do
  if sh "$here/check_select.sh" "$fixtures/$fixture" "$name" "$work/objdump" >"$work/out" 2>&1; then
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
