#!/bin/sh
# The shell check (shell_lint.sh) judged on small trees of its own: a
# clean tree passes, its shell files found by their first line or their
# shell= directive and those of its build folders left out; a finding, a
# disable without its reason, one of two codes, one before the first
# command, a .shellcheckrc that disables, and a tree without any shell
# file each fail, naming the file and the line. Skipped without the
# program shellcheck (its declaration finds it).
# Usage: shell_lint_judged.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
make_work
# Writes standard input to TREE/PATH, less the | that starts each line (so
# that no line here reads as a directive of this file).
put() { # TREE/PATH
  mkdir -p "$(dirname "$work/$1")"
  sed 's/^|//' >"$work/$1"
}

put clean/run.sh <<'EOF'
|#!/bin/sh
|set -eu
|# shellcheck disable=SC2086 # the flags are words
|ls $1
EOF
put clean/scripts/lib.sh <<'EOF'
|# shellcheck shell=sh
|greet() { echo "hello $1"; }
EOF
put clean/tool <<'EOF'
|#!/usr/bin/env bash
|set -eu
|echo "${1:-}"
EOF
put clean/notes.txt <<'EOF'
|# shellcheck disable=SC2086
|not a shell file: never read as one
EOF
for dir in build build-asan; do
  put "clean/$dir/left.sh" <<'EOF'
|#!/bin/sh
|unused=1
EOF
done

put finding/finding.sh <<'EOF'
|#!/bin/sh
|set -eu
|unused=1
EOF
put directive/lib.sh <<'EOF'
|# shellcheck shell=sh
|helper() { :; }
|unused=1
EOF
put no_reason/noreason.sh <<'EOF'
|#!/bin/sh
|set -eu
|# shellcheck disable=SC2086
|ls $1
EOF
put two_codes/two.sh <<'EOF'
|#!/bin/sh
|set -eu
|# shellcheck disable=SC2086,SC2046 # words
|ls $1 $(echo a b)
EOF
put file_wide/wide.sh <<'EOF'
|#!/bin/sh
|# shellcheck disable=SC2034 # not used here
|unused=1
EOF
put rc/.shellcheckrc <<'EOF'
|disable=SC2034
EOF
put rc/run.sh <<'EOF'
|#!/bin/sh
|echo ok
EOF
mkdir -p "$work/empty"
put empty/README <<'EOF'
|no script here
EOF

failed=0
# TREE | the exit status wanted | a text its output must hold
while IFS='|' read -r tree want text; do
  status=0
  sh "$source/tests/lint/shell_lint.sh" "$work/$tree" >"$work/$tree.log" 2>&1 || status=$?
  if [ "$status" -eq "$want" ] && grep -qF -- "$text" "$work/$tree.log"; then
    echo "pass  $tree: $(grep -F -- "$text" "$work/$tree.log" | head -n 1)"
  else
    echo "FAIL  $tree: exit $status (wanted $want), output without '$text':"
    sed 's/^/    /' "$work/$tree.log"
    failed=1
  fi
done <<'CASES'
clean|0|3 shell files, no finding; 1 disables
finding|1|FAIL: finding.sh:3:1: warning: unused appears unused
directive|1|FAIL: lib.sh:3:1: warning: unused appears unused
no_reason|1|FAIL: noreason.sh:3: a disable gives no reason
two_codes|1|FAIL: two.sh:3: a disable names more than one code
file_wide|1|FAIL: wide.sh:2: a disable before the first command
rc|1|FAIL: .shellcheckrc:1: a shellcheckrc that disables
empty|1|FAIL: no shell file in
CASES
exit $failed
