#!/bin/sh
# Compares a list with the list it should be, one item a line, in any
# order: silent where they hold the same lines; otherwise prints each line
# missing and each line too many, under WHAT, and fails. An empty list
# lacks every line.
#   same_lines.sh WHAT EXPECTED GOT   (EXPECTED, GOT: the lists themselves)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
usage="usage: same_lines.sh WHAT EXPECTED GOT"
what=${1:?$usage} expected=${2?$usage} got=${3?$usage}
[ -n "$expected" ] || die "nothing is expected of $what"
printf '%s\n' "$expected" | awk -v got="$got" -v what="$what" '
  BEGIN { n = split(got, g, "\n"); for (i = 1; i <= n; i++) if (g[i] != "") have[g[i]] = 1 }
  $0 != "" { want[$0] = 1; if (!($0 in have)) missing[++m] = $0 }
  END {
    for (line in have) if (!(line in want)) extra[++e] = line
    if (m + e == 0) exit 0
    if (n == 0 || got == "") print what " is empty"
    for (i = 1; i <= m; i++) print what " lacks: " missing[i]
    for (i = 1; i <= e; i++) print what " holds too: " extra[i]
    exit 1 }'
