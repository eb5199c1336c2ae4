#!/bin/sh
# The cli family of tests/hosts/cases.txt: a host that reads files and
# writes files, run as its users run it, in the case's folder. Each run is
# fed, started and judged as the case's row says, in turn; the first that
# fails ends the case. Renders are judged by judge_render (the test signal
# and its judge, tests/support/test_signal.hpp).
# Exits 77 (skipped) when the host is not installed.
# Usage: run_cli.sh BUILD_DIR CASE
set -eu
# shellcheck source=tests/hosts/case.sh
. "$(dirname "$0")/case.sh"
open_case "$@"
log=$work/$case.log
: >"$log"
# The row's own command names the plugin by it.
export TOVRIC_URI

feed() { # WORD
  case $1 in
  -) ;;
  signal) "$judge" make "$work/input.wav" --silence 48000 ;;
  # ecasound's file output clamps to [-1, 1] and flushes subnormals; sox,
  # which splits the channels, changes the special values too.
  signal-safe) "$judge" make "$work/input.wav" --silence 48000 --no-specials ;;
  # The probability clamped to [-1, 1] by sox keeps its meaning.
  signal-mono)
    feed signal-safe
    for file in "1 in1" "2 in2" "3 p"; do
      # shellcheck disable=SC2086 # the channel and its file's name
      set -- $file
      sox -V1 "$work/input.wav" -e floating-point -b 32 "$work/$2.wav" remix "$1" || return 1
    done
    ;;
  # One channel fewer than the plugin's inputs: the host leaves the
  # probability unconnected, and tovric skips those blocks rather than
  # crash it.
  stereo)
    sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/input.wav" synth 1 sine 440 sine 660 2>/dev/null
    ;;
  *) die "$case: no feed '$1'" ;;
  esac
}

# The host's commands, run as written, by sh -eu in the case's folder.
start() { # COMMANDS
  rm -f "$work"/output*.wav
  (cd "$work" && timeout 120 sh -eu -c "$1") </dev/null >>"$log" 2>&1
}

# Judges the run, its summary in $summary; fails when the output is wrong.
judged() { # WORD STATUS
  summary=""
  case $1 in
  render) "$judge" judge "$work/output.wav" --channels "$outputs" >>"$log" 2>&1 ;;
  render-safe) "$judge" judge "$work/output.wav" --channels "$outputs" --no-specials >>"$log" 2>&1 ;;
  shape:*)
    want=$(echo "$1" | cut -d: -f2)
    files=$(echo "$1" | cut -d: -f3- | tr ':' ' ')
    right=0 count=0
    for out in $files; do
      shape=$(soxi -c "$work/$out" 2>/dev/null)x$(soxi -s "$work/$out" 2>/dev/null) || true
      echo "$out: channels x frames $shape" >>"$log"
      count=$((count + 1))
      [ "$shape" != "$want" ] || right=$((right + 1))
    done
    summary="$right of $count outputs of ${want%x*} channel(s), ${want#*x} frames"
    [ "$count" -gt 0 ] && [ "$right" -eq "$count" ]
    ;;
  frames:*)
    want=${1#frames:}
    shape=$(soxi -c "$work/output.wav" 2>/dev/null)x$(soxi -s "$work/output.wav" 2>/dev/null) || shape=none
    summary="exit status $2, output.wav of channels x frames $shape, not $want"
    [ "$shape" = "$want" ] || return 1
    summary="exit status $2, output.wav of channels x frames $shape"
    ;;
  *) die "$case: no judge '$1'" ;;
  esac
}

# The runs: one per word of the feed, with its judge and its start (a doc
# block each, or the one command of the row).
runs=$(echo "$case_feed" | tr ',' ' ' | wc -w)
[ "$(echo "$case_judge" | tr ',' ' ' | wc -w)" -eq "$runs" ] ||
  die "$case: $runs feeds and not as many judges"
case $case_start in
doc:*) [ "$(echo "$case_start" | wc -w)" -eq "$runs" ] || die "$case: $runs feeds and not as many blocks" ;;
*) [ "$runs" -eq 1 ] || die "$case: one command for $runs feeds" ;;
esac
summary=""
run=1
while [ $run -le "$runs" ]; do
  feed "$(echo "$case_feed" | cut -d, -f$run)" >>"$log" 2>&1 || report 1 "$log" "its input not made"
  case $case_start in
  doc:*)
    block=$(echo "$case_start" | awk -v n=$run '{ print $n }')
    commands=$(doc "${block#doc:}" 2>>"$log") || report 1 "$log" "no block ${block#doc:} in docs/hosts.md"
    ;;
  *) commands=$case_start ;;
  esac
  status=0
  start "$commands" || status=$?
  verdict=$status
  judged "$(echo "$case_judge" | cut -d, -f$run)" $status || verdict=1
  # A host that fails fails the case, whatever it wrote.
  [ "$status" -eq 0 ] || summary="the host exited $status${summary:+; $summary}"
  [ "$verdict" -eq 0 ] || report 1 "$log" "$summary"
  run=$((run + 1))
done
report 0 "$log" "$summary"
