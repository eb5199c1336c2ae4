#!/bin/sh
# What many instances cost in a real host: headless Ardour (the release's Lua
# tool, ardour_lua in cmake/debian-releases.txt, on the Dummy backend at 48
# kHz with blocks of 1024), a session of N mono tracks, each with one tovric
# fed through its sidechain by two shared tracks, or with one eg-amp (a
# trivial LV2 plugin), or with no plugin; the time of a 10 s export in
# freewheel, the first of a fresh process, for N from 1 to 64, on one DSP
# thread and on Ardour's default (all cores but one).
# Each cell is the median of REPEATS fresh processes, with its range. Then
# once, 64 instances on all threads, each track's output is checked sample
# by sample in the session itself. Writes BUILD_DIR/bench-ardour/report.txt.
# Usage: bench-ardour.sh BUILD_DIR
#   REPEATS: processes per cell (3); COUNTS: the instance counts
#   ("1 2 4 8 32 64"); CHECK_AT_SCALE=0 leaves out the check at 64.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
build_work "${1:-build}" bench-ardour
repeats=${REPEATS:-3}
counts=${COUNTS:-1 2 4 8 32 64}
ardour_lua=$(debian_release ardour_lua native)
major=$(debian_release ardour native)
[ "$ardour_lua" != - ] || die "this release has no Ardour (cmake/debian-releases.txt)"
require_command "$ardour_lua" ardour

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
config=$XDG_CONFIG_HOME/ardour$major
mkdir -p "$config/scripts" "$config/export" "$work/lv2"
cp "$source/tests/ardour/tovric_test_signal.lua" "$source/bench/ardour/tovric_check.lua" "$config/scripts/"
cp "$source/tests/ardour/float-wav.preset" "$config/export/"
# The build's tovric, eg-amp and the LV2 core data, and nothing else.
# The folder of LV2's core bundle, as the build found it.
lv2dir=$TOVRIC_SYSTEM_LV2_DIR
ln -s "$build/lv2/tovric.lv2" "$work/lv2/tovric.lv2"
ln -s "$lv2dir/core.lv2" "$work/lv2/core.lv2"
[ -d "$lv2dir/eg-amp.lv2" ] || die "no eg-amp.lv2 in $lv2dir (Debian package lv2-examples)"
ln -s "$lv2dir/eg-amp.lv2" "$work/lv2/eg-amp.lv2"
export LV2_PATH=$work/lv2
export TOVRIC_URI
export AMP_URI=http://lv2plug.in/plugins/eg-amp
export RENDER_DIR=$work/render EXPORT_SECONDS=10 TOVRIC_ARDOUR_LUA=$source/tests/ardour

# One fresh Ardour: prints the export's milliseconds. Ardour 7.3 now and
# then aborts in its own heap during an export, whatever the plugin; such a
# run is counted in crashes.txt and made again, up to three times.
measure() { # PLUGIN INSTANCES THREADS
  for _ in 1 2 3; do
    rm -rf "$work/session" "$RENDER_DIR"
    mkdir -p "$RENDER_DIR"
    log=$work/last.log
    SESSION_DIR=$work/session PLUGIN=$1 INSTANCES=$2 THREADS=$3 \
      timeout 600 "$ardour_lua" "$source/bench/ardour/instances.lua" </dev/null >"$log" 2>&1 || true
    ms=$(sed -n 's/^tovric-bench: export_ms=//p' "$log")
    if [ -n "$ms" ]; then
      echo "$ms"
      return 0
    fi
    why=$(grep -m 1 -E 'Fatal|Abort|assert|Segmentation|free\(\)|corrupt' "$log" || echo "exited with no timing")
    echo "$1 $2 $3: $why" >>"$work/crashes.txt"
  done
  echo "bench-ardour.sh: no timing for $1 $2 $3 in three runs; Ardour's last log:" >&2
  cat "$log" >&2
  return 1
}
# Median and range of REPEATS measurements: "MEDIAN [MIN-MAX]".
cell() { # PLUGIN INSTANCES THREADS
  for _ in $(seq "$repeats"); do measure "$@" || exit 1; done | sort -n |
    awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.0f [%.0f-%.0f]\n", m, v[1], v[NR] }'
}

report=$work/report.txt
{
  echo "10 s export in freewheel, 48 kHz, blocks of 1024: ms, median [min-max] of $repeats fresh processes"
  printf '%9s %8s %20s %20s %20s %13s %13s\n' instances threads tovric eg-amp "no plugin" \
    "tovric/amp" "tovric/none"
} >"$report"
cat "$report"
for threads in 1 all; do
  for n in $counts; do
    t=$(cell tovric "$n" "$threads")
    a=$(cell amp "$n" "$threads")
    z=$(cell none "$n" "$threads")
    line=$(printf '%9s %8s %20s %20s %20s %13s %13s' "$n" "$threads" "$t" "$a" "$z" \
      "$(echo "$t $a" | awk '{ printf "%.2f", $1 / $3 }')" \
      "$(echo "$t $z" | awk '{ printf "%.2f", $1 / $3 }')")
    echo "$line" | tee -a "$report"
  done
done

if [ -s "$work/crashes.txt" ]; then
  echo "Ardour aborted in $(wc -l <"$work/crashes.txt") runs, made again:" | tee -a "$report"
  sed 's/^/  /' "$work/crashes.txt" | tee -a "$report"
fi

[ "${CHECK_AT_SCALE:-1}" = 1 ] || exit 0
echo "== 64 instances on all threads, each output checked sample by sample" | tee -a "$report"
rm -rf "$work/session" "$RENDER_DIR"
mkdir -p "$RENDER_DIR"
SESSION_DIR=$work/session PLUGIN=tovric INSTANCES=64 THREADS=all CHECK=1 \
  timeout 1800 "$ardour_lua" "$source/bench/ardour/instances.lua" </dev/null >"$work/check.log" 2>&1 || true
grep '^tovric-bench: check ' "$work/check.log" >"$work/check.txt" || true
# Each track: every sample one of its two inputs, none against the rule,
# and Input 1 within six standard deviations of half at probability 0.5.
if awk '{ for (i = 3; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
          bound = 6 * sqrt(v["half"] / 4)
          ok = v["checked"] > 0 && v["neither"] == 0 && v["wrong"] == 0 &&
               (v["first_half"] - v["half"] / 2) ^ 2 <= bound ^ 2
          tracks++; if (ok) good++
          if (v["half"] > 0) { share = v["first_half"] / v["half"]
            if (min == "" || share < min) min = share; if (share > max) max = share } }
        END { printf "%d of %d tracks exact; share of Input 1 at 0.5 from %.4f to %.4f\n", good, tracks, min, max
              exit (tracks == 64 && good == tracks) ? 0 : 1 }' "$work/check.txt" >"$work/verdict.txt"
then
  tee -a "$report" <"$work/verdict.txt"
  echo "every instance correct at scale" | tee -a "$report"
else
  tee -a "$report" <"$work/verdict.txt"
  echo "FAIL: see $work/check.log" | tee -a "$report"
  exit 1
fi
