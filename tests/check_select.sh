#!/bin/sh
# The select in run() must never be a branch: at random probabilities a
# branch on the outcome mispredicts every other sample. Disassembles run(),
# and every function of the module that it calls (an unoptimised build keeps
# the helpers out of line), and allows no conditional branch but the loop's
# own: at most two in run(), none in the helpers. Whatever instruction makes
# the choice (a conditional move, a mask, a predicated move) is the
# compiler's business.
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
*x86-64* | i386*) cond='j[a-z]+' call='call' ;;
aarch64) cond='b\.[a-z]+|cbn?z|tbn?z' call='bl' ;;
arm*) cond='b(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)(\.[nw])?|cbn?z' call='blx?' ;;
riscv*) cond='(c\.)?(beq|bne|blt|bge|bltu|bgeu|beqz|bnez|blez|bgez|bltz|bgtz|bgt|ble|bgtu|bleu)' call='jal|call' ;;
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
echo "run(): $in_run conditional branches"
status=0
[ "$in_run" -le 2 ] || { echo "FAIL: run() branches on the selection"; echo "$run_body"; status=1; }

# Local functions that run() calls: <symbol> after a call, no PLT entry.
callees=$(echo "$run_body" |
  sed -nE "s/.*[[:space:]]($call)[[:space:]]+[0-9a-f]+ <([^>+@]+)>$/\\2/p" | sort -u)
for callee in $callees; do
  n=$(body "$callee" | branches)
  echo "$callee: $n conditional branches"
  [ "$n" -eq 0 ] || { echo "FAIL: $callee, called by run(), branches"; status=1; }
done
exit $status
