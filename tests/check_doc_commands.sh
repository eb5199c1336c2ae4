#!/bin/sh
# The guide's commands are the tests' commands.
#   check_doc_commands.sh BUILD_DIR marked
#     every fenced block of README.md, docs/hosts.md, docs/development.md
#     and docs/testing.md is either run by a test (<!-- block: NAME -->) or
#     says why none runs it (<!-- not run: REASON -->): the others, named;
#   check_doc_commands.sh BUILD_DIR run
#     the blocks of the table below, each run as written, from the source
#     folder, by sh -eu: the docs' own words, so that a change to the doc
#     changes what is tested. (The host blocks of docs/hosts.md are run by
#     the host tests, the rows of tests/hosts/cases.txt.)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
build=$(cd "${1:-build}" && pwd)
part=${2:?usage: check_doc_commands.sh BUILD_DIR marked|run}
block=$source/tests/support/doc_block.sh
case $part in
marked)
  failed=0
  for doc in README.md docs/hosts.md docs/development.md docs/testing.md; do
    unmarked=$(sh "$block" --unmarked "$source/$doc" || true)
    [ -z "$unmarked" ] && { echo "$doc: every block is run or marked"; continue; }
    failed=1
    # One place a line: the checkout's path may hold spaces.
    printf '%s\n' "$unmarked" | while IFS= read -r at; do
      echo "FAIL: ${at#"$source/"}: a command block that no test runs and no <!-- not run: REASON --> explains"
    done
  done
  exit $failed
  ;;
run) ;;
*) die "no part '$part'" ;;
esac

# The docs' blocks say build/: they run where that is this build.
[ "$build" = "$source/build" ] || skip "the docs' commands use build/, not $build"
failed=0
for row in "docs/development.md run-one-test" "docs/testing.md pick-tests" \
  "docs/hosts.md build-lv2-path" "docs/hosts.md build-lv2-data"; do
  set -- $row
  commands=$(sh "$block" "$source/$1" "$2") || { failed=1; continue; }
  status=0
  (cd "$source" && sh -eu -c "$commands") </dev/null >"$build/doc-$2.log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    echo "$1, block $2: ran as written ($(echo "$commands" | wc -l) commands)"
  else
    tail -n 30 "$build/doc-$2.log"
    echo "FAIL: $1, block $2, exit status $status (log: $build/doc-$2.log)"
    failed=1
  fi
done
exit $failed
