#!/bin/sh
# The select in run() must be a conditional move, never a branch: at random
# probabilities a branch mispredicts half the time. Disassembles run() and
# requires a cmov (x86-64) or csel (aarch64) and no conditional branch but
# the loop's own two. Other architectures are not held to it.
# Usage: check_select.sh MODULE [OBJDUMP]
set -eu
module=$1
objdump=${2:-objdump}
body=$("$objdump" -d --no-show-raw-insn "$module" |
  awk '/^[0-9a-f]+ <_ZN12_GLOBAL__N_13runEPvj(\.[a-z_.0-9]+)?>:$/ { inside = 1; next }
       inside && /^$/ { exit }
       inside { print }')
[ -n "$body" ] || { echo "FAIL: no run() in $module"; exit 1; }
case $("$objdump" -f "$module" | sed -n 's/.*architecture: \([^,]*\).*/\1/p') in
*x86-64*) select=cmov branch='^[[:space:]]*[0-9a-f]+:[[:space:]]+j[a-z]+[[:space:]]' ;;
aarch64) select=csel branch='^[[:space:]]*[0-9a-f]+:[[:space:]]+(b\.[a-z]+|cbn?z|tbn?z)[[:space:]]' ;;
*) echo "skipped: no conditional-move requirement for this architecture"; exit 0 ;;
esac
moves=$(echo "$body" | grep -c "[[:space:]]$select" || true)
branches=$(echo "$body" | grep -E "$branch" | grep -vE '[[:space:]]jmp[[:space:]]' | wc -l)
echo "run(): $moves $select, $branches conditional branches"
[ "$moves" -ge 1 ] || { echo "FAIL: the select is not a $select"; exit 1; }
[ "$branches" -le 2 ] || { echo "FAIL: run() branches on the selection"; echo "$body"; exit 1; }
