#!/bin/sh
# Runs one suite, a CTest preset, and says which of its tests were skipped.
# With TOVRIC_NO_SKIPS=1 (CI, the release walk) a skipped test fails the
# suite unless the release table (cmake/debian-releases.txt) allows that
# skip in that suite on this machine's release, with its reason.
# Usage: suite.sh PRESET [CTEST OPTION...]
#        suite.sh --workflow PRESET    cmake --workflow --preset PRESET
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
if [ "${1:-}" = --workflow ]; then
  preset=${2:?usage: suite.sh --workflow PRESET}
  set -- cmake --workflow --preset "$preset"
else
  preset=${1:?usage: suite.sh PRESET [CTEST OPTION...]}
  shift
  set -- ctest --preset "$preset" "$@"
fi
make_work
log=$work/log
# CTest's own status, past the pipe to tee. The suite gets no descriptor
# beyond its output: a server that one of its tests leaves behind would
# hold such a pipe, and a program of the tests may count on numbers of its
# own (mmdebstrap's apt does).
{ "$@" 2>&1; echo "$?" >"$work/status"; } | tee "$log"
status=$(cat "$work/status" 2>/dev/null || echo 1)
# The suite's own summary is the last one: a test's output (one that runs
# CTest itself) may hold others.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
if [ -z "$summary" ]; then
  echo "suite.sh: '$*' ran no test (no CTest summary)"
  status=1
fi
# CTest lists skipped tests as "  N - NAME (Skipped)", after its summary;
# a test's own output (a test that runs CTest itself) comes before it.
skipped=$(awk '/tests passed, [0-9]+ tests failed out of/ { n = NR } { line[NR] = $0 }
  END { for (i = n + 1; i <= NR; i++) print line[i] }' "$log" |
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p')
[ -n "$skipped" ] || exit "$status"
allowed=$(debian_release skips "$preset" 2>/dev/null || true)
unexplained=""
# One name a line: a parameterised test's name has spaces.
while IFS= read -r test; do
  reason=$(printf '%s\n' "$allowed" | while IFS="	" read -r pattern why; do
    if [ -n "$pattern" ] && printf '%s\n' "$test" | grep -Eqx "$pattern"; then echo "$why"; break; fi
  done || true)
  if [ -n "$reason" ]; then
    echo "suite $preset: $test skipped, as the release table allows: $reason"
  else
    unexplained="$unexplained $test"
  fi
done <<EOF_SKIPPED
$skipped
EOF_SKIPPED
if [ -n "$unexplained" ]; then
  if [ "${TOVRIC_NO_SKIPS:-0}" = 1 ]; then
    echo "FAIL: suite $preset skipped tests that the release table (cmake/debian-releases.txt) does not allow:$unexplained"
    exit 1
  fi
  echo "suite $preset: skipped (each says why above):$unexplained"
fi
exit "$status"
