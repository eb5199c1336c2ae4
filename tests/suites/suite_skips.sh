#!/bin/sh
# scripts/suite.sh, the runner of every suite, on a small CTest project of
# its own: a skipped test is named; with TOVRIC_NO_SKIPS=1 it fails the
# suite unless the release table allows that skip in that suite (the
# system-call proof in the cross builds); a suite that runs no test fails,
# and so does one whose test fails after printing a passing suite's summary.
# Usage: suite_skips.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
make_work
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.18)
project(skips NONE)
enable_testing()
foreach(name IN ITEMS RealTime.RunMakesNoSystemCall Other.Skips)
  add_test(NAME ${name} COMMAND sh -c "echo skipped: on purpose; exit 77")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS ${name})
endforeach()
add_test(NAME Passes COMMAND true)
# A test that runs a suite of its own, which passed and skipped, and fails.
add_test(NAME Nested COMMAND sh -c "printf '100%% tests passed, 0 tests failed out of 3\\n\\t  1 - Inner (Skipped)\\n'; exit 1")
CMAKE
cat >"$work/CMakePresets.json" <<'JSON'
{"version": 6,
 "configurePresets": [{"name": "cfg", "binaryDir": "${sourceDir}/build"}],
 "testPresets": [
  {"name": "cross", "configurePreset": "cfg", "filter": {"include": {"label": "^RealTime"}}},
  {"name": "default", "configurePreset": "cfg", "filter": {"include": {"label": "^Other"}}},
  {"name": "passes", "configurePreset": "cfg", "filter": {"include": {"name": "^Passes$"}}},
  {"name": "nested", "configurePreset": "cfg", "output": {"outputOnFailure": true},
   "filter": {"include": {"name": "^Nested$"}}},
  {"name": "empty", "configurePreset": "cfg", "filter": {"include": {"name": "^nothing$"}}}]}
JSON
cmake --preset cfg -S "$work" >/dev/null 2>&1 || { cd "$work" && cmake --preset cfg; exit 1; }
failed=0
# PRESET NO_SKIPS STATUS WORDS: suite.sh exits STATUS and prints WORDS.
while read -r preset no_skips want words; do
  status=0
  (cd "$work" && TOVRIC_NO_SKIPS=$no_skips sh "$source/scripts/suite.sh" "$preset") >"$work/out" 2>&1 ||
    status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF "$words" "$work/out"; then
    echo "FAIL: suite.sh $preset with TOVRIC_NO_SKIPS=$no_skips exited $status (not $want) or did not say '$words':"
    cat "$work/out"
    failed=1
  else
    echo "pass: suite.sh $preset, TOVRIC_NO_SKIPS=$no_skips: $(grep -F "$words" "$work/out" | head -n 1)"
  fi
done <<'CASES'
default 1 1 does not allow: Other.Skips
default 0 0 skipped (each says why above): Other.Skips
cross 1 0 RealTime.RunMakesNoSystemCall skipped, as the release table allows
passes 1 0 100% tests passed
nested 1 1 0% tests passed, 1 tests failed out of 1
empty 1 1 ran no test
CASES
exit $failed
