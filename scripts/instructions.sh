#!/bin/sh
# Instructions and mispredicted conditional branches per sample under
# callgrind, which simulates the branch predictor: deterministic, whatever
# else the machine is doing. Counts everything inside measure(), rand()
# included, and compares each case with the bare rand() loop.
# Usage: instructions.sh BUILD_DIR [--over]
#   --over: print only the random case's excess over the floor, as
#           "INSTRUCTIONS MISPREDICTS" per sample (for the build matrix).
# TOVRIC_MODULE, when set, names the library to measure.
set -eu
build=${1:-build}
mode=${2:-}
prog=$build/bench/instruction_count
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Prints "IR BCM" per sample for one case; fails, saying what is missing,
# where the workload or callgrind's log gives no sample count, no totals or
# no branch totals (callgrind run without its branch simulation).
count() {
  samples=$(valgrind --tool=callgrind --branch-sim=yes \
    --callgrind-out-file="$tmp/$1.out" --toggle-collect=measure \
    "$prog" "$1" 2>/dev/null) || { echo "instructions.sh: $prog $1 failed" >&2; exit 1; }
  events=$(sed -n 's/^events: *//p' "$tmp/$1.out")
  case " $events " in
  *" Bcm "*) ;;
  *) echo "instructions.sh: callgrind's log of '$1' has no branch totals (events: ${events:-none}): no mispredicts to count" >&2
     exit 1 ;;
  esac
  callgrind_annotate --show=Ir,Bcm "$tmp/$1.out" 2>/dev/null |
    awk -v n="$samples" -v c="$1" '/PROGRAM TOTALS/ && n > 0 && $2 != "" {
      gsub(",", ""); gsub(/\([^)]*\)/, ""); printf "%.2f %.3f\n", $1 / n, $2 / n; found = 1; exit }
      END { if (!found) { print "instructions.sh: no totals for " c " in callgrind_annotate'"'"'s report" > "/dev/stderr"; exit 1 } }'
}

floor=$(count floor)
if [ "$mode" = "--over" ]; then
  random=$(count random)
  echo "$random $floor" | awk '{ printf "%+.2f %+.3f\n", $1 - $3, $2 - $4 }'
  exit 0
fi
printf '%-10s %12s %10s %14s %10s\n' case "instr/sample" "over" "mispred/sample" "over"
echo "floor $floor" | awk '{ printf "%-10s %12s %10s %14s %10s\n", $1, $2, "-", $3, "-" }'
for c in half random ones zeros aliased; do
  counts=$(count $c)
  echo "$c $counts $floor" | awk '{
    printf "%-10s %12s %+10.2f %14s %+10.3f\n", $1, $2, $2 - $4, $3, $3 - $5 }'
done
