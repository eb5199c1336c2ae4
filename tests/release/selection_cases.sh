#!/bin/sh
# The autopkgtest's judge (debian/tests/selection), which runs against the
# installed package and so keeps its own list of what each probability
# requires, is held to the rule's cases (tests/support/rule_cases.txt) as
# it is at the start of every run: it must agree with the table, and fail,
# saying where, on a table with one case changed, on a copy of itself with
# one requirement changed, and on no table.
# Usage: selection_cases.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
make_work
selection=$source/debian/tests/selection
table=$source/tests/support/rule_cases.txt
status=0

# name | the table | the judge | the words its failure must print
n=0
while IFS='|' read -r name cases judge words; do
  n=$((n + 1))
  case $cases in
  table) cases=$table ;;
  none) cases=$work/no-such-table ;;
  *) sed -e "$cases" "$table" >"$work/cases$n"
     ! cmp -s "$table" "$work/cases$n" || { echo "FAIL: $name: the change makes no change"; status=1; continue; }
     cases=$work/cases$n ;;
  esac
  if [ "$judge" = as-is ]; then
    judge=$selection
  else
    sed -e "$judge" "$selection" >"$work/selection$n"
    ! cmp -s "$selection" "$work/selection$n" || { echo "FAIL: $name: the change makes no change"; status=1; continue; }
    judge=$work/selection$n
  fi
  python3 "$judge" --check-cases "$cases" >"$work/out$n" 2>&1 && verdict=0 || verdict=$?
  if [ -z "$words" ]; then
    [ "$verdict" -eq 0 ] || { echo "FAIL: $name:"; cat "$work/out$n"; status=1; continue; }
  elif [ "$verdict" -eq 0 ]; then
    echo "FAIL: $name passes:"; cat "$work/out$n"; status=1; continue
  elif ! grep -qF "$words" "$work/out$n"; then
    echo "FAIL: $name fails, but not saying '$words':"; cat "$work/out$n"; status=1; continue
  fi
  echo "pass: $name: $(head -n 1 "$work/out$n")"
done <<'CASES'
the judge and the table as they are|table|as-is|
2 taking Input 2 in the table|s/^\(any  *any  *40000000  *\)1/\12/|as-is|FAIL: probability 2.0 requires Input 1: all
a draw of 0 at 0 taking Input 2 in the table|s/^\(any  *0  *00000000  *\)1/\12/|as-is|FAIL: probability 0.0 requires Input 1: draws of exactly 0
-1 requiring Input 1 everywhere in the judge|table|s/(-1.0, 48000, "none")/(-1.0, 48000, "all")/|FAIL: probability -1.0 requires Input 1: all
0.5 requiring Input 1 nowhere in the judge|table|s/(0.5, 192000, "half")/(0.5, 192000, "none")/|FAIL: probability 0.5 requires Input 1: none
no table|none|as-is|FAIL: cannot read the rule's cases
CASES
exit $status
