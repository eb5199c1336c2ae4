#!/bin/sh
# Instructions and mispredicted conditional branches per sample under
# callgrind, which simulates the branch predictor: deterministic, whatever
# else the machine is doing.
#
# Two figures a case. "all" is everything inside measure(), rand() and the
# C library included: what a sample costs. "own" is the instructions that
# run in the plugin's own object alone (its functions and its PLT entries),
# which is what the plugin's code decides. The bound judges "own": glibc's
# rand() costs 57.9 instructions a call on Debian 12 and 57.0 on Debian 13,
# and a figure taken over a bare rand() loop moved with it, and with the
# compiler of that loop, while the plugin stayed the same. Counting by
# object needs no symbol of the C library, and a rand() that costs more or
# less (another libc, an interposed one) moves nothing.
#
# Usage: instructions.sh BUILD_DIR [--judge]
#   --judge: measure the random case's own cost, print "INSTRUCTIONS
#            MISPREDICTS VERDICT" per sample (VERDICT: within or EXCEEDED),
#            and fail when over a bound (for the build matrix).
# TOVRIC_MODULE, when set, names the library to measure.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
build=${1:-build}
mode=${2:-}
prog=$build/bench/instruction_count
module=${TOVRIC_MODULE:-$build/lv2/tovric.lv2/tovric.so}
make_work

# The bounds of an optimised build's own cost, random case. GCC's run()
# costs 15.01 instructions a sample in the module (Clang's 14.01): convert
# and scale the draw, call rand() through the PLT, load and compare the
# probability, select, load and store the sample, and the loop. The half
# instruction above that is room for what a block costs once, never room
# for one more instruction a sample: such a build reads 16.01 and fails.
max_instructions=15.5
max_mispredicts=0.02

# Prints "ALL_IR ALL_BCM OWN_IR OWN_BCM" per sample for one case; fails,
# saying why, when callgrind's log lacks a figure.
count() { # CASE [OBJECT]
  samples=$(valgrind --tool=callgrind --branch-sim=yes \
    --callgrind-out-file="$work/$1.out" --toggle-collect=measure \
    "$prog" "$1" 2>"$work/$1.err") ||
    { echo "instructions.sh: callgrind failed on case $1:" >&2; cat "$work/$1.err" >&2; return 1; }
  judge_log "$work/$1.out" "$samples" "${2-$(basename "$module")}"
}

# Reads a callgrind log: the totals and the sum of the functions of the
# object named OBJECT (a file name), per sample.
judge_log() { # LOG SAMPLES OBJECT
  # The events the log counts; without branch simulation it has no Bcm,
  # and a bound of mispredictions would judge nothing.
  events=$(sed -n 's/^events: //p' "$1" 2>/dev/null | head -n 1)
  missing=""
  for event in Ir Bcm; do
    case " $events " in *" $event "*) ;; *) missing="$missing $event" ;; esac
  done
  if [ -n "$missing" ]; then
    echo "instructions.sh: the callgrind log $1 has no counts of:$missing" \
      "(Ir: instructions, Bcm: mispredicted branches; run callgrind with --branch-sim=yes)" >&2
    return 1
  fi
  callgrind_annotate --show=Ir,Bcm --threshold=100 "$1" 2>/dev/null |
    awk -v n="$2" -v object="$3" '
      /PROGRAM TOTALS/ { gsub(",", ""); gsub(/\([^)]*\)/, ""); all_ir = $1; all_bcm = $2; totals = 1; next }
      totals && /\[.*\]$/ {
        path = $NF; gsub(/[][]/, "", path); sub(".*/", "", path)
        if (path != object) next
        gsub(",", ""); gsub(/\([^)]*\)/, "")
        own_ir += ($1 == "." ? 0 : $1); own_bcm += ($2 == "." ? 0 : $2); found = 1
      }
      END {
        if (!totals) { print "instructions.sh: the callgrind log has no totals" > "/dev/stderr"; exit 1 }
        if (n + 0 <= 0) { print "instructions.sh: the workload gave no sample count" > "/dev/stderr"; exit 1 }
        if (!found && object != "") { print "instructions.sh: nothing ran in " object > "/dev/stderr"; exit 1 }
        printf "%.2f %.3f %.2f %.3f\n", all_ir / n, all_bcm / n, own_ir / n, own_bcm / n
      }'
}

# A log to judge as it is (for the judge's own tests): LOG SAMPLES OBJECT.
if [ "$mode" = "--log" ]; then
  judge_log "$3" "$4" "${5:-}"
  exit
fi
[ -x "$prog" ] || die "no $prog (make tests)"
[ -f "$module" ] || die "no module $module"

if [ "$mode" = "--judge" ]; then
  # shellcheck disable=SC2046 # the four figures, as words
  set -- $(count random)
  [ $# -eq 4 ] || exit 1
  echo "$3 $4" | awk -v i=$max_instructions -v m=$max_mispredicts '{
    verdict = ($1 <= i && $2 <= m) ? "within" : "EXCEEDED"
    print $1, $2, verdict
    exit verdict == "within" ? 0 : 1 }'
  exit
fi
# A case whose log cannot be judged fails the table, after the rest.
failed=0
floor=$(count floor "") || failed=1
printf '%-10s %12s %10s %14s %10s\n' case "instr/sample" "own" "mispred/sample" "own"
echo "floor $floor" | awk '{ printf "%-10s %12s %10s %14s %10s\n", $1, $2, "-", $3, "-" }'
for c in half random ones zeros aliased; do
  figures=$(count $c) || failed=1
  echo "$c $figures" | awk '{
    printf "%-10s %12s %10s %14s %10s\n", $1, $2, $4, $3, $5 }'
done
echo "bounds of the own cost (random case): $max_instructions instructions, $max_mispredicts mispredictions a sample"
exit $failed
