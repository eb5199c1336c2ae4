#!/bin/sh
# A suite's verdict, held apart from the runner that prints it: runs the
# runner (scripts/suite.sh) on a preset, then reads what CTest itself wrote
# of that run, its JUnit file (every test preset writes one where
# TOVRIC_SUITE_RESULTS names it). The suite fails where the runner fails,
# and also where that file is missing, lists a test that failed or that did
# not run (CTest writes a test whose program or fixture is missing as
# skipped: only a SKIP_RETURN_CODE or SKIP_REGULAR_EXPRESSION skip is a
# skip), or lists fewer tests than the preset selects. A runner that
# reports success from a summary line alone cannot pass a failing suite.
# Skips are the runner's to judge (the release table's allowances).
# Usage: verdict.sh RUNNER PRESET [CTEST OPTION...]
#        verdict.sh RUNNER --workflow PRESET
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
usage="usage: verdict.sh RUNNER PRESET [CTEST OPTION...] | RUNNER --workflow PRESET"
runner=${1:?$usage}
shift
if [ "${1:-}" = --workflow ]; then
  preset=${2:?$usage}
  selection=""
else
  preset=${1:?$usage}
  # What the runner is told to select, minus the preset: counted below.
  selection=$(shift && printf '%s\n' "$@")
fi
make_work
TOVRIC_SUITE_RESULTS=$work/results.xml
export TOVRIC_SUITE_RESULTS
status=0
sh "$runner" "$@" || status=$?

results=$TOVRIC_SUITE_RESULTS
if [ ! -s "$results" ]; then
  echo "FAIL: suite $preset: CTest wrote no results of its run (no $results): no test ran"
  exit 1
fi
# One line a test: its status, then its name; a skip that is not one of
# CTest's two kinds of skip is a test that did not run.
awk '
  function attr(key,   s) {
    if (!match($0, key "=\"[^\"]*\"")) return ""
    s = substr($0, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
    gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  /<testcase / { if (name != "") print state "\t" name; name = attr("name"); state = attr("status") }
  /<skipped / && name != "" {
    why = attr("message")
    if (why !~ /^SKIP_(RETURN_CODE|REGULAR_EXPRESSION)/) state = "not run (" why ")"
    else state = "skipped"
  }
  END { if (name != "") print state "\t" name }
' "$results" >"$work/tests"
ran=$(wc -l <"$work/tests")
# What the preset selects (a count of CTest's own; no results file of its own).
# shellcheck disable=SC2086 # the runner's options, one a line, as words
selected=$(IFS='
'; TOVRIC_SUITE_RESULTS='' ctest --preset "$preset" -N $selection 2>/dev/null |
  sed -n 's/^Total Tests: \([0-9]*\)$/\1/p')
failed=$(awk -F '\t' '$1 != "run" && $1 != "skipped" && $1 != "disabled" { print "  " $2 ": " ($1 == "fail" ? "failed" : $1) }' "$work/tests")
echo "verdict.sh: suite $preset, by CTest's own results: $ran tests," \
  "$(grep -c '^run	' "$work/tests" || true) passed," \
  "$(grep -c '^skipped	' "$work/tests" || true) skipped, of ${selected:-?} that it selects"
verdict=0
if [ -n "$failed" ]; then
  echo "FAIL: suite $preset: CTest's results list tests that did not pass:"
  echo "$failed"
  verdict=1
fi
if [ "$ran" -eq 0 ] || [ "$ran" != "${selected:-}" ]; then
  echo "FAIL: suite $preset: CTest ran $ran of the ${selected:-?} tests that the preset selects"
  verdict=1
fi
[ "$status" -eq 0 ] || exit "$status"
exit $verdict
