#!/bin/sh
# arm_hosts_selection.sh on copies of the tables, one changed each: it
# passes on the tables as they are, and fails, naming the processor, where
# the processors table drops one that the release has, selects one that
# the release lacks, or where nothing is selected at all.
# Usage: arm_hosts_selection_cases.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
check=$source/tests/arm/arm_hosts_selection.sh
make_work

# Sets FIELD of ROW in TABLE (a table whose head line starts "# FIRST ").
set_field() { # TABLE ROW FIELD VALUE
  awk -v row="$2" -v field="$3" -v value="$4" '
    /^# [a-z]/ && c == 0 { for (i = 2; i <= NF; i++) if ($i == field) c = i - 1 }
    !/^#/ && $1 == row && c { $c = value }
    { print }' "$1" >"$1.new"
  grep -q . "$1.new" && mv "$1.new" "$1"
}

failed=0
# CASE: EDITS (TABLE ROW FIELD VALUE, ;-separated), the exit status wanted,
# and a text its output must hold.
while IFS='|' read -r case edits want text; do
  tree=$work/$case
  mkdir -p "$tree"
  cp -R "$source/scripts" "$source/cmake" "$tree/"
  echo "$edits" | tr ';' '\n' | while read -r table row field value; do
    [ -z "$table" ] || set_field "$tree/cmake/$table" "$row" "$field" "$value"
  done
  if sh "$check" "$tree" bookworm >"$work/$case.log" 2>&1; then status=0; else status=$?; fi
  if [ "$status" -eq "$want" ] && grep -qF -- "$text" "$work/$case.log"; then
    echo "pass  $case"
  else
    echo "FAIL  $case: exit $status (wanted $want), output without '$text':"
    cat "$work/$case.log"
    failed=1
  fi
done <<'CASES'
as they are||0|runs Debian's hosts of arm64, armhf
armhf dropped|processors.txt armhf arm_hosts -|1|selects none for armhf (arm_hosts -)
riscv64 added|processors.txt riscv64 arm_hosts yes|1|selects riscv64's hosts (arm_hosts yes), but Debian 12 (bookworm) pins no riscv64
release without armhf|debian-releases.txt bookworm arm_hosts arm64|1|pins no armhf userland
nothing selected|processors.txt arm64 arm_hosts -;processors.txt armhf arm_hosts -;debian-releases.txt bookworm arm_hosts -|1|would run no host
CASES
[ $failed -eq 0 ]
