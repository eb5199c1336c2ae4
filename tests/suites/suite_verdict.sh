#!/bin/sh
# The suites' verdict holds without their runner: on a small project of its
# own (a copy of the Makefile, the presets and the scripts they run, with a
# CMakeLists.txt of three tests), CI's steps, make check and .ci/run's
# sanitizer workflow, are run with runners broken to report success
# whatever their tests did: one that exits 0 after its summary, one that
# runs no test and prints a passing summary, one that runs fewer tests. On
# a failing test, or one that did not run, each step must fail and name the
# test; on passing tests each passes, as with the true runner. And every
# call of scripts/suite.sh, in the Makefile and .ci/run, goes through
# scripts/verdict.sh.
# Usage: suite_verdict.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
failed=0
for file in Makefile .ci/run; do
  bare=$(grep -n 'scripts/suite\.sh' "$source/$file" | grep -v 'sh scripts/verdict\.sh scripts/suite\.sh' || true)
  if [ -n "$bare" ]; then
    echo "FAIL: $file runs scripts/suite.sh, not under scripts/verdict.sh:"
    echo "$bare"
    failed=1
  fi
done
# A recipe's loop over builds (check-windows: a suite for each Windows row)
# stops at the first failing suite: make's shell runs without -e (.ci/run's
# has it), so the loop's status is its last run's, and a failing row
# before a passing one passes.
unstopped() { # FILE...: verdict.sh runs inside a shell loop without || exit
  awk '/(^|[@ \t])for .*; do/ { loop = 1 }
    loop && /verdict\.sh/ && !/\|\| exit/ { print FILENAME ":" FNR ":" $0 }
    /(^|[ \t;])done/ { loop = 0 }' "$@"
}
make_work
loose=$(cd "$source" && unstopped Makefile)
if [ -n "$loose" ]; then
  echo "FAIL: a loop runs suites without stopping at the first that fails (|| exit 1):"
  echo "$loose"
  failed=1
fi
sed 's/\(verdict\.sh .*\) || exit 1; \\$/\1; \\/' "$source/Makefile" >"$work/Makefile.loose"
if cmp -s "$source/Makefile" "$work/Makefile.loose" || [ -z "$(unstopped "$work/Makefile.loose")" ]; then
  echo "FAIL: a Makefile whose loop of suites does not stop at a failure passes"
  failed=1
else
  echo "pass  a loop of suites without || exit: $(unstopped "$work/Makefile.loose" | head -n 1)"
fi
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/cmake" "$tree/.ci"
cp "$source/Makefile" "$source/CMakePresets.json" "$tree/"
cp "$source/.ci/run" "$tree/.ci/"
for name in lib.sh suite.sh verdict.sh need-presets.sh processor.sh debian-release.sh; do
  cp "$source/scripts/$name" "$tree/scripts/"
done
cp "$source/cmake/processors.txt" "$source/cmake/debian-releases.txt" "$tree/cmake/"
cp "$tree/scripts/suite.sh" "$work/suite.sh"
# chosen: the test each case makes pass, fail, or leaves without its program.
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.18)
project(verdict NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME chosen COMMAND ${CMAKE_SOURCE_DIR}/chosen)
add_test(NAME skips COMMAND sh -c "echo skipped: on purpose; exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
CMAKE

# The runners: the true one, and three broken as a one-line slip breaks them.
broken() { # NAME SED_SCRIPT
  sed "$2" "$work/suite.sh" >"$work/runner-$1"
  ! cmp -s "$work/suite.sh" "$work/runner-$1" || { echo "FAIL: the runner $1 is not broken: $2"; exit 1; }
}
cp "$work/suite.sh" "$work/runner-true"
broken exits-0 's/exit "\$status"/exit 0/'
broken no-test 's/^set -eu$/set -eu; echo "100% tests passed, 0 tests failed out of 3"; exit 0/'
broken fewer 's/set -- ctest --preset "\$preset" "\$@"/set -- ctest --preset "$preset" -R passes "$@"/; s/exit "\$status"/exit 0/'

# CI's steps, as .ci/run runs them, but for the packages (all installed in CI).
asan_step=$(sed -n 's/^timed \(.*--workflow asan\)$/\1/p' "$tree/.ci/run")
[ -n "$asan_step" ] || { echo "FAIL: .ci/run has no step of the asan workflow"; exit 1; }
step() { # STEP
  # The outer make's jobs and variables are not this one's.
  case $1 in
  check) TOVRIC_NO_SKIPS=0 env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$tree" DEPS=true check ;;
  # As in CI, where the runner fails a skip the release table does not
  # allow, though CTest's own results pass it.
  check-no-skips) TOVRIC_NO_SKIPS=1 env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$tree" DEPS=true check ;;
  asan) (cd "$tree" && TOVRIC_NO_SKIPS=0 sh -c "$asan_step") ;;
  esac
}

# RUNNER | TEST | STEP | STATUS (0 or fail) | words its output must hold
while IFS='|' read -r runner test which want words; do
  cp "$work/runner-$runner" "$tree/scripts/suite.sh"
  rm -f "$tree/chosen"
  case $test in
  passes) printf '#!/bin/sh\nexit 0\n' >"$tree/chosen" ;;
  fails) printf '#!/bin/sh\necho failing on purpose\nexit 1\n' >"$tree/chosen" ;;
  esac
  [ ! -e "$tree/chosen" ] || chmod +x "$tree/chosen"
  status=0
  step "$which" >"$work/out" 2>&1 || status=$?
  got=fail
  [ "$status" -ne 0 ] || got=0
  if [ "$got" = "$want" ] && grep -qF -- "$words" "$work/out"; then
    echo "pass  runner $runner, chosen $test, $which: exit $status, $(grep -F -- "$words" "$work/out" | head -n 1)"
  else
    echo "FAIL  runner $runner, chosen $test, $which: exit $status (wanted $want), output without '$words':"
    sed 's/^/    /' "$work/out"
    failed=1
  fi
done <<'CASES'
true|passes|check|0|3 tests, 2 passed, 1 skipped, of 3 that it selects
true|fails|check|fail|chosen: failed
exits-0|passes|check|0|3 tests, 2 passed, 1 skipped, of 3 that it selects
exits-0|fails|check|fail|chosen: failed
true|passes|check-no-skips|fail|skipped tests that the release table (cmake/debian-releases.txt) does not allow
exits-0|missing|check|fail|chosen: not run (Unable to find executable)
no-test|fails|check|fail|CTest wrote no results of its run
fewer|fails|check|fail|CTest ran 1 of the 3 tests that the preset selects
exits-0|fails|asan|fail|chosen: failed
exits-0|passes|asan|0|3 tests, 2 passed, 1 skipped, of 3 that it selects
CASES
exit $failed
