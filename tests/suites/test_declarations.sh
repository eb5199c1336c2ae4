#!/bin/sh
# cmake/TovricTest.cmake's tovric_add_test, on small CMake projects of one
# declaration each: a test declared without its file, with a file that is
# not there, with a file not named after it, or with an argument the
# function does not know stops the configure step, naming the test; a
# test named after its file, or after it and a row, runs; a test whose
# program is missing at configure time is a skip that says what to install,
# until it is installed and the build configured again, as the Makefile's
# targets that install packages do.
# Usage: test_declarations.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
make_work
failed=0
project() { # DIR DECLARATION: a project of that one declaration
  mkdir -p "$1/sub"
  printf 'exit 0\n' >"$1/good.sh"
  cp "$1/good.sh" "$1/other.sh"
  printf '[ "$1" = tarball ]\n' >"$1/release.sh"
  cat >"$1/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.18)
project(declarations NONE)
enable_testing()
include("$source/cmake/TovricTest.cmake")
$2
CMAKE
}
# CASE | DECLARATION | WANT: "configure fails: WORDS" or "ctest: WORDS".
# Every project holds good.sh, other.sh, release.sh (which passes when
# given "tarball") and a folder sub.
while IFS='|' read -r case declaration want; do
  dir=$work/$case
  project "$dir" "$declaration"
  status=0
  cmake -S "$dir" -B "$dir/build" >"$dir/out" 2>&1 || status=$?
  case $want in
  "configure fails: "*)
    words=${want#configure fails: }
    [ "$status" -ne 0 ] && grep -qF "$words" "$dir/out" && grep -q 'CMake Error' "$dir/out" ||
      { echo "FAIL: $case: the configure step exited $status, not failing with '$words':"; cat "$dir/out"; failed=1; continue; } ;;
  "ctest: "*)
    words=${want#ctest: }
    [ "$status" -eq 0 ] || { echo "FAIL: $case: the configure step failed:"; cat "$dir/out"; failed=1; continue; }
    (cd "$dir/build" && ctest -V) >"$dir/out" 2>&1 || true
    # A skip's reason, and CTest's word for it.
    grep -qF "$words" "$dir/out" && { [ "${words#skipped:}" = "$words" ] || grep -q '\*\*\*Skipped' "$dir/out"; } ||
      { echo "FAIL: $case: ctest did not say '$words':"; cat "$dir/out"; failed=1; continue; } ;;
  esac
  echo "pass  $case: $(grep -F "$words" "$dir/out" | head -n 1 | sed 's/^ *//')"
done <<'CASES'
no_file|tovric_add_test(NAME lonely LABELS lint)|configure fails: test lonely: declared without its FILE
missing_file|tovric_add_test(NAME gone FILE gone.sh)|configure fails: test gone: its FILE gone.sh does not exist
folder_as_file|tovric_add_test(NAME sub FILE sub)|configure fails: test sub: its FILE sub does not exist
misnamed|tovric_add_test(NAME mine FILE other.sh)|configure fails: test mine: its FILE other.sh is not named after it
stem_without_row|tovric_add_test(NAME releases FILE release.sh)|configure fails: test releases: its FILE release.sh is not named after it
unknown_argument|tovric_add_test(NAME good FILE good.sh LABEL lint)|configure fails: test good: tovric_add_test has no argument 'LABEL;lint'
no_name|tovric_add_test(FILE good.sh)|configure fails: a test declared without a NAME
named_after_file|tovric_add_test(NAME good FILE good.sh LABELS lint)|ctest: 100% tests passed, 0 tests failed out of 1
named_after_row|tovric_add_test(NAME release_tarball FILE release.sh ARGS tarball)|ctest: 100% tests passed, 0 tests failed out of 1
program_missing|tovric_add_test(NAME good FILE good.sh NEEDS tovric-no-such-program:a-package)|ctest: skipped: tovric-no-such-program is not installed (Debian package a-package)
program_found|tovric_add_test(NAME good FILE good.sh NEEDS sh)|ctest: 100% tests passed, 0 tests failed out of 1
CASES

# A program installed after the configure step is found when it runs again
# (as make's targets that install hosts do before their suites).
dir=$work/installed_later
project "$dir" "tovric_add_test(NAME good FILE good.sh NEEDS tovric-installed-later)"
ran() { # WORDS: the configure step and ctest, which says WORDS
  cmake -S "$dir" -B "$dir/build" >"$dir/out" 2>&1 && (cd "$dir/build" && ctest) >>"$dir/out" 2>&1
  grep -qF "$1" "$dir/out"
}
mkdir -p "$dir/bin"
if ! ran '***Skipped'; then
  echo "FAIL: installed_later: not a skip before the program is installed:"; cat "$dir/out"; failed=1
fi
printf '#!/bin/sh\n' >"$dir/bin/tovric-installed-later"
chmod +x "$dir/bin/tovric-installed-later"
if PATH=$dir/bin:$PATH ran '100% tests passed'; then
  echo "pass  installed_later: skipped, then run once configured again"
else
  echo "FAIL: installed_later: still not run once configured again:"; cat "$dir/out"; failed=1
fi

# And so the Makefile's targets that install packages (DEPS) and then run a
# suite configure the build again between the two; held on the Makefile,
# and on a copy of it without its RECONFIGURE lines.
unconfigured() { # MAKEFILE: TARGET lines whose suite runs unconfigured
  awk '/^[^\t#][^:=]*:/ { target = $1; deps = 0 }
    /^\t/ && /\$\(DEPS\)/ { deps = 1; configured = 0 }
    /^\t/ && (/\$\(RECONFIGURE\)/ || /cmake --preset/ || /--workflow/) { configured = 1 }
    /^\t/ && /suite\.sh/ && deps && !configured { print FNR ": " target }' "$1" | sort -u -k 2
}
late=$(unconfigured "$source/Makefile")
if [ -n "$late" ]; then
  echo "FAIL: the Makefile runs suites after installing packages, without configuring again:"
  echo "$late"
  failed=1
fi
grep -v 'RECONFIGURE)$' "$source/Makefile" >"$work/Makefile.unconfigured"
late=$(unconfigured "$work/Makefile.unconfigured")
case $late in
*check-hosts:*) echo "pass  the Makefile's targets configure again after installing; without: $(echo "$late" | wc -l) targets named" ;;
*) echo "FAIL: a Makefile whose check-hosts runs its suite unconfigured after installing passes: ${late:-nothing named}"
  failed=1 ;;
esac
exit $failed
