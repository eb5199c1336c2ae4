#!/bin/sh
# Prints a command block of a doc, so that a test runs the doc's own words.
# A block is named by the comment on the line before its fence:
#   <!-- block: NAME -->        a test runs it (doc_block.sh FILE NAME)
#   <!-- not run: REASON -->    no test runs it, for REASON
#   doc_block.sh FILE NAME      the lines of block NAME; fails, saying so,
#                               where FILE has no such block or it is empty
#   doc_block.sh --unmarked FILE   the line numbers of fenced blocks with
#                               neither comment (none: exit 0)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
if [ "${1:-}" = --unmarked ]; then
  file=${2:?usage: doc_block.sh --unmarked FILE}
  awk '
    /^```/ { if (open) { open = 0; next }
             open = 1
             if (previous !~ /^<!-- (block: [A-Za-z0-9_.-]+|not run: .+) -->$/) print FILENAME ":" NR
             next }
    { previous = $0 }' "$file" | grep . && exit 1
  exit 0
fi
file=${1:?usage: doc_block.sh FILE NAME} name=${2:?usage: doc_block.sh FILE NAME}
[ -f "$file" ] || die "no file $file"
out=$(awk -v name="$name" '
  state == 2 && /^```/ { exit }
  state == 2 { print; next }
  state == 1 && /^```/ { state = 2; next }
  state == 1 { exit }
  $0 == "<!-- block: " name " -->" { state = 1 }' "$file")
[ -n "$out" ] || { echo "doc_block.sh: $file has no block '$name' (<!-- block: $name --> before a fenced block)" >&2; exit 1; }
printf '%s\n' "$out"
