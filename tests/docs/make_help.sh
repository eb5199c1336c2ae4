#!/bin/sh
# make help against the Makefile's own targets, from make's database: every
# target the Makefile defines is .PHONY (a folder of its name, tests/, must
# not make it look done) and has its line in make help, every .PHONY name
# has a rule, and every line of make help names targets the Makefile
# defines. Then the same check on copies of the Makefile with one fault
# each, each of which it must reject, naming it.
# Usage: make_help.sh SOURCE_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
source=$(cd "${1:?usage: make_help.sh SOURCE_DIR}" && pwd)
make_work

# The Makefile as a developer's make reads it, not as the make that runs
# the tests does (its jobs) or debhelper's.
dev_make() { # MAKEFILE ARG...
  makefile=$1
  shift
  (cd "$source" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u DEB_RULES_REQUIRES_ROOT \
    make -f "$makefile" "$@")
}

# Prints each fault of MAKEFILE, one a line; nothing when it has none.
faults() { # MAKEFILE
  database=$(dev_make "$1" -pqrR 2>/dev/null || true)
  printf '%s\n' "$database" | sed -n 's/^\.PHONY: //p' | tr ' ' '\n' | sed '/^$/d' | sort -u >"$work/phony"
  # The rules of the Makefile: its database's files that are targets, with
  # prerequisites or a recipe (a name that .PHONY alone mentions has none).
  printf '%s\n' "$database" | awk '/^# Files/ { f = 1 } /^# files hash/ { f = 0 }
    !f { next }
    /^# Not a target:/ { skip = 1; next }
    /^[^#\t .][^:=]*:([^=]|$)/ {
      name = ""
      if (!skip) { name = $0; sub(/:.*/, "", name); if ($0 ~ /:[ \t]*[^ \t]/) print name }
    }
    /^#  recipe to execute/ && name != "" { print name }
    { skip = 0 }' | sort -u >"$work/defined"
  [ -s "$work/defined" ] || { echo "make's database of $1 holds no rule"; return; }
  if ! dev_make "$1" help >"$work/help" 2>"$work/help.err"; then
    echo "make help fails: $(head -n 3 "$work/help.err" | tr '\n' ' ')"
    return
  fi
  # The targets' names: an entry's first field, up to two spaces, in the
  # sections before the variables.
  awk '/^Variables/ { exit } /^  [^ ]/ { sub(/^  /, ""); sub(/  .*/, ""); print }' "$work/help" |
    tr ' ' '\n' | sed '/^$/d' | sort -u >"$work/listed"
  comm -23 "$work/defined" "$work/listed" | sed 's/^\(.*\)$/make help does not list \1/'
  comm -13 "$work/defined" "$work/listed" | sed 's/^\(.*\)$/make help lists \1, which no rule of the Makefile defines/'
  comm -23 "$work/defined" "$work/phony" | sed 's/^\(.*\)$/\1 is not .PHONY/'
  comm -13 "$work/defined" "$work/phony" | sed 's/^\(.*\)$/\1 is .PHONY but no rule defines it/'
}

failed=0
found=$(faults "$source/Makefile")
if [ -n "$found" ]; then
  printf '%s\n' "$found" | sed 's/^/FAIL: /'
  failed=1
else
  echo "pass: make help lists the Makefile's $(wc -l <"$work/listed") targets, each .PHONY"
fi

# CASE | SED SCRIPT (on the Makefile) | THE FAULT IT MUST NAME
while IFS='|' read -r case script wanted; do
  sed "$script" "$source/Makefile" >"$work/Makefile.case"
  if cmp -s "$source/Makefile" "$work/Makefile.case"; then
    echo "FAIL: $case: its edit changed nothing"
    failed=1
    continue
  fi
  found=$(faults "$work/Makefile.case")
  if printf '%s\n' "$found" | grep -qF "$wanted"; then
    echo "pass  $case: $wanted"
  else
    echo "FAIL: $case: not '$wanted' but: ${found:-no fault}"
    failed=1
  fi
done <<'EOF'
a target without its help line|s/^\(bench: tests\) ##dev .*/\1/|make help does not list bench
a help line of no section|s/^\(bench: tests\) ##dev /\1 ##devs /|needs ##user, ##dev or ##release
a help line on a variable|s/^\(TOVRIC_WERROR ?= OFF\)$/\1 ##user warnings/|a help line (##) on a line that is no rule
a .PHONY name without its rule|s/^\(\.PHONY: all build\) /\1 ghost /|ghost is .PHONY but no rule defines it
a target that is not .PHONY|s/ dist release / release /|dist is not .PHONY
an empty Makefile|s/.*//|holds no rule
a help line on a rule of the packaging branch|s/^check:$/check-up: ##dev what debhelper checks/|make help lists check-up, which no rule
EOF
exit $failed
