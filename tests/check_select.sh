#!/bin/sh
# The select in run() must never be a branch: at random probabilities a
# branch on the outcome mispredicts every other sample. Disassembles run(),
# and every function of the module that it calls (an unoptimised build keeps
# the helpers out of line). The per-sample loop is the code that a backward
# jump repeats; in it only the loop's own test may branch, and the helpers
# may not branch at all. Checks made once per block, before the loop, are
# free to. Whatever instruction makes the choice (a conditional move, a
# mask, a predicated move) is the compiler's business.
# Usage: check_select.sh MODULE [OBJDUMP]
set -eu
module=$1
objdump=${2:-objdump}
listing=$("$objdump" -d --no-show-raw-insn "$module")

# The instructions of one function, by its symbol (a clone suffix allowed).
body() {
  echo "$listing" | awk -v name="$1" '
    $0 ~ "^[0-9a-f]+ <" name "(\\.[a-z_.0-9]+)?>:$" { inside = 1; next }
    inside && /^$/ { exit }
    inside { print }'
}

case $("$objdump" -f "$module" | sed -n 's/.*architecture: \([^,]*\).*/\1/p') in
*x86-64* | i386*) cond='j[a-z]+' jump='jmp' call='call' ;;
aarch64) cond='b\.[a-z]+|cbn?z|tbn?z' jump='b' call='bl' ;;
arm*) cond='b(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)(\.[nw])?|cbn?z' jump='b(\.[nw])?' call='blx?' ;;
riscv*) cond='(c\.)?(beq|bne|blt|bge|bltu|bgeu|beqz|bnez|blez|bgez|bltz|bgtz|bgt|ble|bgtu|bleu)' jump='(c\.)?j' call='jal|call' ;;
*) echo "FAIL: no branch patterns for this architecture"; exit 1 ;;
esac
# jmp is the one unconditional x86 mnemonic that the pattern above matches.
branches() {
  grep -E "^[[:space:]]*[0-9a-f]+:[[:space:]]+($cond)[[:space:]]" |
    grep -vE '[[:space:]]jmp[a-z]*[[:space:]]' | wc -l
}

run=_ZN12_GLOBAL__N_13runEPvj
run_body=$(body "$run")
[ -n "$run_body" ] || { echo "FAIL: no run() in $module"; exit 1; }
in_run=$(echo "$run_body" | branches)
# The loop: from the lowest target of a backward jump or branch to the last
# such instruction. Prints the conditional branches inside it.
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
    to[NR] = target == "" ? -1 : hex(target)
    if (mnemonic ~ cond && mnemonic !~ /^jmp/ || mnemonic ~ jump) {
      if (to[NR] >= 0 && to[NR] <= at[NR]) {
        if (start == "" || to[NR] < start) start = to[NR]
        if (at[NR] > end) end = at[NR]
      }
    } }
  END { n = 0
    for (i = 1; i <= NR; ++i)
      if (start != "" && at[i] >= start && at[i] <= end && op[i] ~ cond && op[i] !~ /^jmp/) ++n
    print (start == "" ? "none" : n) }')
echo "run(): $in_run conditional branches, $in_loop in the per-sample loop"
status=0
[ "$in_loop" != none ] || { echo "FAIL: no loop found in run()"; echo "$run_body"; exit 1; }
[ "$in_loop" -le 1 ] || { echo "FAIL: run() branches on the selection"; echo "$run_body"; status=1; }

# Local functions that run() calls: <symbol> after a call, no PLT entry.
callees=$(echo "$run_body" |
  sed -nE "s/.*[[:space:]]($call)[[:space:]]+[0-9a-f]+ <([^>+@]+)>$/\\2/p" | sort -u)
for callee in $callees; do
  n=$(body "$callee" | branches)
  echo "$callee: $n conditional branches"
  [ "$n" -eq 0 ] || { echo "FAIL: $callee, called by run(), branches"; status=1; }
done
exit $status
