#!/bin/sh
# Times run() against the rand() floor (Google Benchmark), then counts
# instructions per sample under callgrind.
set -eu
build=${1:-build}
echo "== Timing (ns per sample, ratio to the floor) =="
"$build/bench/run_bench" --benchmark_color=false
echo
echo "== Instructions per sample (callgrind, 64 blocks of 4096) =="
"$(dirname "$0")/instructions.sh" "$build"
