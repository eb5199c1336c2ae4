#!/bin/sh
# Counts instructions and mispredicted branches per sample under callgrind
# (exact, the same on every run), then times run() against the rand() floor
# (Google Benchmark) in several fresh processes and reports, for each case,
# the median ratio to the floor and its spread across the processes; last,
# many instances on one thread and on all, against a trivial plugin.
# Usage: bench.sh BUILD_DIR   (BENCH_PROCESSES, default 5)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
build_facts "${1:-build}"
processes=${BENCH_PROCESSES:-5}
make_work

echo "== Instructions and mispredicted branches per sample (callgrind, 64 blocks of 4096) =="
sh "$source/scripts/instructions.sh" "$build"

echo
echo "== Time: ratio of run() to the rand() floor, $processes processes =="
for i in $(seq "$processes"); do
  "$build/bench/run_bench" --benchmark_color=false >"$work/run-$i.txt" 2>&1
  echo "process $i: done"
done
# The median, least and greatest of the numbers on standard input, one a
# line: "median min max", or "-" for none.
spread() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) { print "-"; exit }
    print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR] }'
}
# Each process prints a table: case, then ns and ratio for blocks of 16,
# 256 and 4096. Gather every ratio per case and block.
for i in $(seq "$processes"); do
  awk '/^case / { table = 1; next } table && NF == 7 { print $1, $3, $5, $7 } table && NF != 7 { table = 0 }' \
    "$work/run-$i.txt"
done >"$work/ratios.txt"
printf '%-8s %24s %24s %24s\n' case "16: median [min-max]" "256: median [min-max]" "4096: median [min-max]"
for c in floor half random ones zeros aliased; do
  line=$(printf '%-8s' "$c")
  for column in 2 3 4; do
    cell=$(awk -v c="$c" -v k="$column" '$1 == c { print $k }' "$work/ratios.txt" | spread |
      awk 'NF == 3 { printf "%.3f [%.3f-%.3f]", $1, $2, $3; next } { print }')
    line="$line $(printf '%24s' "$cell")"
  done
  echo "$line"
done

echo
echo "== Threads, each running its own instance, $processes processes =="
# Each process prints, per thread count, the samples per second of all its
# threads together: their median and range across the processes.
for i in $(seq "$processes"); do
  sed -n '/^threads,/,$p' "$work/run-$i.txt" | awk '$1 ~ /^[0-9]+$/ && NF == 3 { print $1, $2 }'
done >"$work/threads.txt"
printf '%8s %30s %30s\n' threads "total M samples/s: median [min-max]" "share of one thread's median"
one=$(awk '$1 == 1 { print $2 }' "$work/threads.txt" | spread | cut -d' ' -f1)
for t in $(awk '{ print $1 }' "$work/threads.txt" | sort -un); do
  awk -v t="$t" '$1 == t { print $2 }' "$work/threads.txt" | spread |
    awk -v t="$t" -v one="$one" '{
      printf "%8d %30s %30.2f\n", t, sprintf("%.2f [%.2f-%.2f]", $1, $2, $3), $1 / one }'
done

echo
echo "== Instances on threads, as a host's process cycle runs them =="
# The folder of LV2's core bundle, as the build found it.
set -- "$TOVRIC_SYSTEM_LV2_DIR/eg-amp.lv2/amp.so"
[ -f "$1" ] || { echo "(no eg-amp: Debian package lv2-examples)"; set --; }
"$build/bench/instances" "$@"
