#!/bin/sh
# Instructions per sample under callgrind: deterministic, whatever else the
# machine is doing. Counts everything inside measure(), rand() included.
set -eu
build=${1:-build}
prog=$build/bench/instruction_count
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

count() {
  samples=$(valgrind --tool=callgrind --callgrind-out-file="$tmp/$1.out" \
    --toggle-collect=measure "$prog" "$1" 2>/dev/null)
  total=$(callgrind_annotate "$tmp/$1.out" 2>/dev/null |
    awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }')
  echo "$total $samples" | awk '{ printf "%.2f", $1 / $2 }'
}

floor=$(count floor)
printf '%-10s %12s %12s\n' case "instr/sample" "over floor"
printf '%-10s %12s %12s\n' floor "$floor" "-"
for c in half random ones zeros aliased; do
  v=$(count $c)
  printf '%-10s %12s %12s\n' "$c" "$v" "$(echo "$v $floor" | awk '{ printf "%+.2f", $1 - $2 }')"
done
