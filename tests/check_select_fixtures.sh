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
exit $status
