#!/bin/sh
# The stream hosts' judge tells a stream that lost or silenced blocks (a
# client late on a busy machine; the run is made again) from a wrong output
# (a failure), on lv2apply's render of the test signal: damaged as a late
# stream damages it, judged 3; as a faulty plugin would (junk, silence, or
# every sample one of its inputs but Input 1's share too far off), judged 1.
# Usage: judge_slips.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:-build}"
judge=$TOVRIC_TESTS_DIR/judge_render
make_work
"$judge" make "$work/in.wav" >/dev/null
# A sanitizer build's module needs the sanitizer's runtime in the host
# (whose own leaks are not the plugin's).
preload=${TOVRIC_HOST_PRELOAD:+LD_PRELOAD=$TOVRIC_HOST_PRELOAD ASAN_OPTIONS=detect_leaks=0}
# shellcheck disable=SC2086 # the preload's variables are words
env LV2_PATH="$TOVRIC_LV2_PATH" $preload lv2apply -i "$work/in.wav" -o "$work/good.wav" "$TOVRIC_URI" >/dev/null
failed=0
# DAMAGE, the judge's status, the frame it starts at (bias: in the segment
# of probability 0.5, 168000 to 192000).
for case in "none 0" "drop 3 51200" "silence 3 51200" "junk 1 51200" "stop 1 51200" "bias 1 168000"; do
  set -- $case
  out=$work/good.wav
  if [ "$1" != none ]; then
    out=$work/$1.wav
    "$judge" damage "$work/good.wav" "$out" "$1" "$3"
  fi
  status=0
  "$judge" judge "$out" --find-start >"$work/$1.txt" || status=$?
  verdict=pass
  [ $status -eq "$2" ] || { verdict=FAIL; failed=1; cat "$work/$1.txt"; }
  printf '%-8s judged %s, expected %s: %s (%s)\n' "$1" $status "$2" $verdict "$(tail -n 1 "$work/$1.txt")"
done
exit $failed
