#!/bin/sh
# The select in run() must never be a branch: at random probabilities a
# branch on the outcome mispredicts every other sample. Disassembles run(),
# and every function of the module that it calls (an unoptimised build keeps
# the helpers out of line). The per-sample loop is the code that a backward
# jump repeats; in it only the loop's own test may branch, and the helpers
# may not branch at all. Checks made once per block, before the loop, are
# free to. Whatever instruction makes the choice (a conditional move, a
# mask, a predicated move) is the compiler's business.
# The mnemonics of branches, jumps and calls are the processor's, from its
# row of cmake/processors.txt.
# Usage: select_is_branch_free.sh MODULE PROCESSOR [OBJDUMP]
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
module=$1
name=${2:?usage: select_is_branch_free.sh MODULE PROCESSOR [OBJDUMP]}
objdump=${3:-objdump}
listing=$("$objdump" -d --no-show-raw-insn "$module")
cond=$(processor branch "$name") jump=$(processor jump "$name") call=$(processor call "$name")

# The instructions of one function, by its symbol (a regular expression; a
# clone suffix allowed).
body() {
  echo "$listing" | awk -v name="$1" '
    $0 ~ "^[0-9a-f]+ <" name "(\\.[a-z_.0-9]+)?>:$" { inside = 1; next }
    inside && /^$/ { exit }
    inside { print }'
}

branches() {
  grep -E "^[[:space:]]*[0-9a-f]+:[[:space:]]+($cond)[[:space:]]" | wc -l
}

# run() has internal linkage; GCC from 16 on marks that in its name (L).
# 32-bit Windows' symbols start with one more underscore.
run='_?_ZN12_GLOBAL__N_1L?3runEPvj'
run_body=$(body "$run")
[ -n "$run_body" ] || { echo "FAIL: no run() in $module"; exit 1; }
in_run=$(echo "$run_body" | branches)
# The loops: each backward jump or branch repeats the code from its target
# to itself, and spans that overlap are one loop (a rotated loop has two
# such edges). A backward branch to code before the loop (Clang 19 puts an
# early return there) is a span of its own, so it counts apart. Prints the
# most conditional branches that one loop holds.
in_loop=$(echo "$run_body" | awk -v cond="^($cond)\$" -v jump="^($jump)\$" '
  function hex(s,   i, n) {
    n = 0
    for (i = 1; i <= length(s); ++i) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return n
  }
  { sub(/^[ \t]+/, ""); address = $1; sub(/:$/, "", address); mnemonic = $2
    at[NR] = hex(address); op[NR] = mnemonic
    target = ""
    if (match($0, /[0-9a-f]+ <[^>]*>/)) { split(substr($0, RSTART), t, " "); target = t[1] }
    to = target == "" ? -1 : hex(target)
    if ((mnemonic ~ cond || mnemonic ~ jump) && to >= 0 && to <= at[NR]) {
      ++spans; from[spans] = to; upto[spans] = at[NR]
    } }
  END {
    if (spans == 0) { print "none"; exit }
    # Sort the spans by start, then merge those that overlap.
    for (i = 2; i <= spans; ++i)
      for (j = i; j > 1 && from[j] < from[j - 1]; --j) {
        f = from[j]; from[j] = from[j - 1]; from[j - 1] = f
        u = upto[j]; upto[j] = upto[j - 1]; upto[j - 1] = u
      }
    most = 0; loops = 0
    for (i = 1; i <= spans; ++i) {
      if (loops > 0 && from[i] <= end[loops]) { if (upto[i] > end[loops]) end[loops] = upto[i] }
      else { ++loops; start[loops] = from[i]; end[loops] = upto[i] }
    }
    for (l = 1; l <= loops; ++l) {
      n = 0
      for (i = 1; i <= NR; ++i) if (at[i] >= start[l] && at[i] <= end[l] && op[i] ~ cond) ++n
      if (n > most) most = n
    }
    print most }')
echo "run(): $in_run conditional branches, $in_loop in the per-sample loop"
status=0
[ "$in_loop" != none ] || { echo "FAIL: no loop found in run()"; echo "$run_body"; exit 1; }
[ "$in_loop" -le 1 ] || { echo "FAIL: run() branches on the selection"; echo "$run_body"; status=1; }

# Local functions that run() calls: <symbol> after a call, no PLT entry.
callees=$(echo "$run_body" |
  sed -nE "s/.*[[:space:]]($call)[[:space:]]+[0-9a-f]+ <([^>+@]+)>$/\\2/p" | sort -u)
for callee in $callees; do
  [ -n "$(body "$callee")" ] || { echo "FAIL: run() calls $callee, which $module does not hold"; status=1; continue; }
  n=$(body "$callee" | branches)
  echo "$callee: $n conditional branches"
  [ "$n" -eq 0 ] || { echo "FAIL: $callee, called by run(), branches"; status=1; }
done
exit $status
