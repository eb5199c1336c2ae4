#!/bin/sh
# The guide's commands are the tests' commands.
#   docs_commands.sh BUILD_DIR marked
#     every fenced block of the guides (doc_block.sh --guides: the README
#     and docs/*.md that hold commands) is either run by a test
#     (<!-- block: NAME -->) or says why none runs it (<!-- not run:
#     REASON -->): the others, named; and no block's name is in two of
#     them (the tests name a block alone, and read it where it is);
#   docs_commands.sh BUILD_DIR run
#     the blocks of the table below, each run as written, from the source
#     folder, by sh -eu: the docs' own words, so that a change to the doc
#     changes what is tested. (The host blocks of docs/hosts.md are run by
#     the host tests, the rows of tests/hosts/cases.txt.) A block that runs
#     tests must run at least one: CTest exits 0 on "No tests were found",
#     and a GoogleTest program on a filter that matches nothing, so a
#     block whose output says so fails;
#   docs_commands.sh BUILD_DIR cases
#     that check on blocks of its own: each that selects nothing (ctest -R,
#     -N -L, --preset, --gtest_filter) fails, naming the block; one that
#     selects a test passes.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build=$(cd "${1:-build}" && pwd)
part=${2:?usage: docs_commands.sh BUILD_DIR marked|run}
block=$source/tests/support/doc_block.sh
case $part in
marked)
  failed=0
  for doc in $(sh "$block" --guides); do
    unmarked=$(sh "$block" --unmarked "$source/$doc" || true)
    [ -z "$unmarked" ] && { echo "$doc: every block is run or marked"; continue; }
    failed=1
    # One place a line: the checkout's path may hold spaces.
    printf '%s\n' "$unmarked" | while IFS= read -r at; do
      echo "FAIL: ${at#"$source/"}: a command block that no test runs and no <!-- not run: REASON --> explains"
    done
  done
  twice=$(sh "$block" --names | awk '{ seen[$2] = seen[$2] " " $1; n[$2]++ } END { for (b in n) if (n[b] > 1) print b ":" seen[b] }')
  if [ -n "$twice" ]; then
    failed=1
    printf '%s\n' "$twice" | while IFS=: read -r name where; do
      echo "FAIL: the block '$name' is named in more than one guide:$where"
    done
  fi
  [ $failed -ne 0 ] || echo "$(sh "$block" --names | wc -l) named blocks, each in one guide"
  exit $failed
  ;;
run | cases) ;;
*) die "no part '$part'" ;;
esac

# Runs DOC's block NAME as written, from the source folder; fails, naming
# the block, where it fails or where its output says it ran no test. The
# presets it runs write no results file of a suite (scripts/verdict.sh's).
# Without DOC, the block is read from the guide that holds it.
run_block() { # [DOC] NAME
  if [ $# -eq 1 ]; then
    commands=$(sh "$block" "$1") || return 1
    set -- "$source/$(sh "$block" --names | awk -v name="$1" '$2 == name { print $1 }')" "$1"
  else
    commands=$(sh "$block" "$1" "$2") || return 1
  fi
  log=${logs:-$build}/doc-$2.log
  status=0
  (cd "$source" && TOVRIC_SUITE_RESULTS='' sh -eu -c "$commands") </dev/null >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    tail -n 30 "$log"
    echo "FAIL: ${1#"$source/"}, block $2, exit status $status (log: $log)"
    return 1
  fi
  none=$(grep -E 'No tests were found|^Total Tests: 0$|Running 0 tests from 0 test suites' "$log" | head -n 1)
  if [ -n "$none" ]; then
    echo "FAIL: ${1#"$source/"}, block $2 runs no test: its output says '$none' (log: $log)"
    return 1
  fi
  echo "${1#"$source/"}, block $2: ran as written ($(echo "$commands" | wc -l) commands)"
}

failed=0
# The blocks of the cases name this build, whichever it is.
if [ "$part" = cases ]; then
  make_work
  logs=$work
  doc_build=$build
  export doc_build
  cat >"$work/doc.md" <<'DOC'
<!-- block: ctest-none -->
```sh
ctest --test-dir "$doc_build" -R '^NoSuchTest$'
```
<!-- block: list-none -->
```sh
ctest --test-dir "$doc_build" -N -L '^no-such-label$'
```
<!-- block: preset-none -->
```sh
ctest --preset default -R '^NoSuchTest$'
```
<!-- block: gtest-none -->
```sh
"$doc_build/tests/plugin_test" --gtest_filter='NoSuchSuite.*'
```
<!-- block: one-test -->
```sh
ctest --test-dir "$doc_build" -R '^PluginTest\.CopiesSamplesBitForBit$'
"$doc_build/tests/plugin_test" --gtest_filter='PluginTest.CopiesSamplesBitForBit'
```
DOC
  # BLOCK | the exit status wanted | words its output must hold
  while IFS='|' read -r name want words; do
    status=0
    run_block "$work/doc.md" "$name" >"$work/$name.out" 2>&1 || status=$?
    if [ "$status" -eq "$want" ] && grep -qF -- "$words" "$work/$name.out"; then
      echo "pass  $name: $(grep -F -- "$words" "$work/$name.out" | head -n 1)"
    else
      echo "FAIL  $name: exit $status (wanted $want), output without '$words':"
      sed 's/^/    /' "$work/$name.out"
      failed=1
    fi
  done <<'CASES'
ctest-none|1|block ctest-none runs no test: its output says 'No tests were found
list-none|1|block list-none runs no test: its output says 'Total Tests: 0'
preset-none|1|block preset-none, exit status
gtest-none|1|block gtest-none runs no test: its output says '[==========] Running 0 tests
one-test|0|block one-test: ran as written (2 commands)
CASES
  exit $failed
fi
# The docs' blocks say build/: they run where that is this build.
[ "$build" = "$source/build" ] || skip "the docs' commands use build/, not $build"
for name in run-one-test pick-tests build-lv2-path build-lv2-data; do
  run_block "$name" || failed=1
done
exit $failed
