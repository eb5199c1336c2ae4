#!/bin/sh
# The Wine harness judged on wrong DLLs: the plugin's source with one fault
# each, built as the DLL is built, must fail the harness's case that covers
# it, and say so; the source as it is, built the same way, must pass them.
# Usage: windows_harness_judged.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_work "${1:?usage: windows_harness_judged.sh BUILD_DIR}" harness-judged
wine_sh=$source/tests/windows/windows_wine.sh
status=0

# The DLL as CMakeLists.txt links it: no start-up files, no entry point,
# msvcrt.dll alone.
build_dll() { # SOURCE DLL
  "$TOVRIC_COMPILER" -std=c++17 -O2 -shared -fno-exceptions -fno-rtti \
    -I"$TOVRIC_LV2_INCLUDE_DIR" -I"$source/src" -DTOVRIC_URI="\"$TOVRIC_URI\"" \
    -o "$2" "$1" -nostdlib -lmsvcrt -Wl,-e,0
}

# name | the sed expression that makes the fault | the harness's cases | the words
n=0
while IFS='|' read -r name fault cases words; do
  n=$((n + 1))
  file=$work/fault$n
  sed -e "$fault" "$source/src/tovric.cpp" >"$file.cpp"
  if [ "$name" != none ] && cmp -s "$source/src/tovric.cpp" "$file.cpp"; then
    echo "FAIL: $name: the fault's expression changes nothing in src/tovric.cpp"; status=1; continue
  fi
  build_dll "$file.cpp" "$file.dll" 2>"$file.log" ||
    { echo "FAIL: $name does not build:"; cat "$file.log"; status=1; continue; }
  # shellcheck disable=SC2086 # the cases are words
  if sh "$wine_sh" "$build" harness "$file.dll" $cases >"$file.out" 2>&1; then
    verdict=0
  else
    verdict=$?
  fi
  [ "$verdict" -ne 77 ] || skip "$(cat "$file.out")"
  if [ "$name" = none ]; then
    [ "$verdict" -eq 0 ] || { echo "FAIL: the source as it is fails:"; cat "$file.out"; status=1; }
  elif [ "$verdict" -eq 0 ]; then
    echo "FAIL: $name passes the harness:"; cat "$file.out"; status=1
  elif ! grep -qF "$words" "$file.out"; then
    echo "FAIL: $name fails (status $verdict), but not saying '$words':"; cat "$file.out"; status=1
  else
    printf 'pass: %s: %s\n' "$name" "$(grep -F "$words" "$file.out" | head -n 1)"
  fi
done <<'CASES'
none|s/^//|floating_point_state imports_and_calls rule_at_rand_max rule_at_the_ties out_of_range|
ties take Input 2|s/std::islessequal(draw, probability)/std::isless(draw, probability)/|rule_at_the_ties|FAIL: rule_at_the_ties
Input 1 just below the draw|s/std::islessequal(draw, probability)/std::islessequal(draw, probability * 1.0000001f)/|rule_at_the_ties|FAIL: rule_at_the_ties
RAND_MAX taken as 32768|s/static_cast<float>(RAND_MAX)/32768.0f/g|rule_at_rand_max|FAIL: rule_at_rand_max
NaN takes Input 1|s/std::islessequal(draw, probability)/!(draw > probability)/|out_of_range|FAIL: out_of_range
two draws a sample|s/^\( *\)const float draw = draw_fraction();/&\n\1(void)std::rand();/|imports_and_calls|FAIL: imports_and_calls
run() allocates|s/^\( *\)float\* const output = self->output;/&\n\1{ void* volatile block = std::malloc(4); std::free(block); }/|imports_and_calls|run() of 4096 and 1 samples called rand 4097, malloc 2
seeds the generator|s/^\( *\)if (self != nullptr) {/\1std::srand(1);\n&/|descriptor_table|imports more than rand, malloc and free
flush-to-zero set|s/^\( *\)if (self != nullptr) {/\1{ unsigned m; __asm__ volatile("stmxcsr %0; orl $0x8040, %0; ldmxcsr %0" : "+m"(m)); }\n&/|floating_point_state|after instantiate: MXCSR 9fc0
x87 rounding set|s/^\( *\)if (self != nullptr) {/\1{ unsigned short w; __asm__ volatile("fnstcw %0; orw $0x0c00, %0; fldcw %0" : "+m"(w)); }\n&/|floating_point_state|x87 control word 0e7f
CASES
exit $status
