#!/bin/sh
# The Windows DLL under Wine, as a benchmark (no figure here passes or
# fails): the instructions of run()'s per-sample loop, read from the DLL's
# disassembly; how often a probability of 0 takes Input 1 (RAND_MAX is
# 32767 there); and the time of run() against a bare rand() loop built and
# run the same way, in fresh processes, as the median ratio and its range.
# bench/wine_bench.cpp is built with the row's mingw-w64 compiler; the
# Wine prefix is BUILD_DIR/bench-wine/prefix (making it downloads nothing).
# Usage: bench-windows.sh BUILD_DIR   (a Windows build: make windows-x86_64;
#   BENCH_PROCESSES, default 5)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
build_work "${1:?usage: bench-windows.sh BUILD_DIR}" bench-wine
processes=${BENCH_PROCESSES:-5}
dll=$TOVRIC_MODULE
case $dll in *.dll) ;; *) die "$build is not a Windows build (make windows-x86_64 makes build-windows-x86_64)" ;; esac
[ -f "$dll" ] || die "no $dll: build it first (make windows-x86_64)"
require_command wine wine
"$TOVRIC_COMPILER" -O2 -static -I"$TOVRIC_LV2_INCLUDE_DIR" -o "$work/wine_bench.exe" \
  "$source/bench/wine_bench.cpp"

echo "== Instructions of run()'s per-sample loop ($(basename "$TOVRIC_OBJDUMP") -d)"
# The loop: from the target of run()'s last backward conditional jump to
# that jump; and the call's import thunk, one jump more.
"$TOVRIC_OBJDUMP" -d --no-show-raw-insn "$dll" |
  awk '/^[0-9a-f]+ <.*runEPvj>:$/ { inside = 1; next }
       inside && /^$/ { exit }
       inside && /:\t/ { sub(/^ */, ""); sub(/:$/, "", $1); at[$1] = n; n++
                         if ($2 ~ /^j/ && $2 != "jmp" && ($3 in at)) count = n - at[$3] }
       END { if (!count) { print "no loop found in run()"; exit 1 }
             printf "%d instructions a sample in the loop; with the jump of the import thunk of rand(), %d\n", count, count + 1 }'

export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
wineboot -i >/dev/null 2>&1

echo "== A probability of 0, 300 s of 48 kHz from each of 10 seeds"
wine "$work/wine_bench.exe" "$dll" zeros 300 10

echo "== Time: ratio of run() to the bare rand() loop, $processes processes"
for i in $(seq "$processes"); do
  wine "$work/wine_bench.exe" "$dll" speed 200 | tee "$work/speed-$i.txt"
done
sed -n 's/^ratio \([0-9.]*\) .*/\1/p' "$work"/speed-*.txt | sort -n |
  awk '{ v[NR] = $1 } END { printf "ratio, median [min-max] of %d processes: %.4f [%.4f-%.4f]\n", NR,
    (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR] }'
wineserver -k 2>/dev/null || true
