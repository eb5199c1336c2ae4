#!/bin/sh
# Prints a command block of a doc, so that a test runs the doc's own words.
# A block is named by the comment on the line before its fence:
#   <!-- block: NAME -->        a test runs it (doc_block.sh NAME)
#   <!-- not run: REASON -->    no test runs it, for REASON
# A block's name is unique among the guides below, so a test names the
# block alone and this script finds the guide that holds it: a block that
# moves from one guide to another is still run.
#   doc_block.sh NAME           the lines of block NAME, from whichever
#                               guide holds it; fails, saying so, where none
#                               does, or two do, or the block is empty
#   doc_block.sh FILE NAME      the lines of block NAME of FILE
#   doc_block.sh --guides       the guides, one a line, from the source tree
#   doc_block.sh --names        each named block of the guides: FILE NAME
#   doc_block.sh --unmarked FILE   the line numbers of fenced blocks with
#                               neither comment (none: exit 0)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
# The guides whose blocks are run or marked; a tree without one (a test's
# copy) leaves it out.
guides="README.md docs/building.md docs/hosts.md docs/development.md docs/testing.md"
names() { # FILE...: FILE NAME of each named block
  for guide in "$@"; do
    sed -n 's/^<!-- block: \([A-Za-z0-9_.-]*\) -->$/\1/p' "$source/$guide" | sed "s|^|$guide |"
  done
}
present() { for guide in $guides; do [ ! -f "$source/$guide" ] || echo "$guide"; done; }
case ${1:-} in
--guides)
  present
  exit 0
  ;;
--names)
  # shellcheck disable=SC2046 # the guides' paths have no blanks
  names $(present)
  exit 0
  ;;
--unmarked)
  file=${2:?usage: doc_block.sh --unmarked FILE}
  awk '
    /^```/ { if (open) { open = 0; next }
             open = 1
             if (previous !~ /^<!-- (block: [A-Za-z0-9_.-]+|not run: .+) -->$/) print FILENAME ":" NR
             next }
    { previous = $0 }' "$file" | grep . && exit 1
  exit 0
  ;;
esac
if [ $# -eq 1 ]; then
  name=$1
  # shellcheck disable=SC2046 # the guides' paths have no blanks
  holders=$(names $(present) | awk -v name="$name" '$2 == name { print $1 }')
  case $(echo "$holders" | grep -c .) in
  0) echo "doc_block.sh: no guide ($(present | paste -sd' ' -)) has a block '$name' (<!-- block: $name --> before a fenced block)" >&2
     exit 1 ;;
  1) file=$source/$holders ;;
  *) echo "doc_block.sh: the block '$name' is in more than one guide: $(echo "$holders" | paste -sd' ' -)" >&2
     exit 1 ;;
  esac
else
  file=${1:?usage: doc_block.sh NAME, or doc_block.sh FILE NAME} name=${2:?usage: doc_block.sh FILE NAME}
fi
[ -f "$file" ] || die "no file $file"
out=$(awk -v name="$name" '
  state == 2 && /^```/ { exit }
  state == 2 { print; next }
  state == 1 && /^```/ { state = 2; next }
  state == 1 { exit }
  $0 == "<!-- block: " name " -->" { state = 1 }' "$file")
[ -n "$out" ] || { echo "doc_block.sh: $file has no block '$name' (<!-- block: $name --> before a fenced block)" >&2; exit 1; }
printf '%s\n' "$out"
