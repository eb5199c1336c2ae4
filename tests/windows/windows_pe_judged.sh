#!/bin/sh
# The PE check (windows_pe.sh) judged on wrong DLLs: one built with the C
# runtime's start-up code, as mingw-w64 links a DLL by default, and the
# build's own DLL with one fault each, made in its tables as objdump prints
# them. Each must fail, naming what is wrong; the build's DLL as it is must
# pass, and a file that is no DLL must fail.
# Usage: windows_pe_judged.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_work "${1:?usage: windows_pe_judged.sh BUILD_DIR}" pe-judged
check=$source/tests/windows/windows_pe.sh
objdump=$TOVRIC_OBJDUMP
status=0

judged() { # NAME WORDS DLL OBJDUMP: the check must fail, saying WORDS
  if sh "$check" "$3" "$4" >"$work/out" 2>&1; then
    echo "FAIL: $1 passes:"; cat "$work/out"; status=1
  elif ! grep -qF "$2" "$work/out"; then
    echo "FAIL: $1 fails, but not saying '$2':"; cat "$work/out"; status=1
  else
    echo "pass: $1: $(grep -F "$2" "$work/out" | head -n 1)"
  fi
}

if sh "$check" "$TOVRIC_MODULE" "$objdump" >"$work/out" 2>&1; then
  echo "pass: the build's DLL: $(cat "$work/out")"
else
  echo "FAIL: the build's own DLL fails:"; cat "$work/out"; status=1
fi
printf 'not a DLL\n' >"$work/text.dll"
judged "a file that is no DLL" "cannot read" "$work/text.dll" "$objdump"

# A DLL linked as mingw-w64 links one by default: its C runtime's start-up
# code, its entry point, TLS callbacks and KERNEL32.dll.
echo 'extern "C" __declspec(dllexport) int lv2_descriptor(int i) { return i; }' >"$work/crt.cpp"
"$TOVRIC_COMPILER" -shared -O2 -o "$work/crt.dll" "$work/crt.cpp"
judged "the C runtime's start-up code" "has an entry point" "$work/crt.dll" "$objdump"
judged "the C runtime's TLS callbacks" "has TLS callbacks" "$work/crt.dll" "$objdump"
judged "KERNEL32.dll" "imports from KERNEL32.dll" "$work/crt.dll" "$objdump"

# An objdump that prints the build's tables with one fault: the sed
# expression in $fault.
cat >"$work/objdump" <<SCRIPT
#!/bin/sh
"$objdump" "\$@" | sed -e "\$fault"
SCRIPT
chmod +x "$work/objdump"
# name | the sed expression | the words the failure must say
while IFS='|' read -r name fault words; do
  export fault
  judged "$name" "$words" "$TOVRIC_MODULE" "$work/objdump"
done <<'CASES'
a second export|s/^\(.*\) lv2_descriptor$/&\n\1 lv2_extra/|exports lv2_extra: only lv2_descriptor
lv2_descriptor not exported|s/ lv2_descriptor$/ lv2_descriptors/|exports lv2_descriptors
calloc imported|s/\([0-9a-f]\)  *malloc$/\1  calloc/|imports calloc from msvcrt.dll
rand_s imported too|s/^\(.*[0-9a-f]\)  *rand$/&\n\1  rand_s/|imports rand_s from msvcrt.dll
rand not imported|s/\([0-9a-f]\)  *rand$/\1  srand/|imports srand from msvcrt.dll
the Universal CRT|s/DLL Name: msvcrt.dll/DLL Name: api-ms-win-crt-runtime-l1-1-0.dll/|imports from api-ms-win-crt-runtime-l1-1-0.dll
winpthread's DLL|s/DLL Name: msvcrt.dll/DLL Name: libwinpthread-1.dll/|needs libwinpthread-1.dll, a runtime DLL
libgcc's DLL|s/DLL Name: msvcrt.dll/DLL Name: libgcc_s_seh-1.dll/|needs libgcc_s_seh-1.dll, a runtime DLL
libstdc++'s DLL|s/DLL Name: msvcrt.dll/DLL Name: libstdc++-6.dll/|needs libstdc++-6.dll, a runtime DLL
an entry point|s/^\(AddressOfEntryPoint[[:space:]]*\)0*$/\100001320/|has an entry point (00001320)
TLS callbacks|s/^\(Entry 9 [0-9a-f]*\)0 00000000 /\11 00000028 /|has TLS callbacks
a delayed import|s/^\(Entry d [0-9a-f]*\)0 00000000 /\11 00000040 /|has delayed imports
a time stamp|s/^\(Time\/Date[[:space:]]*\)Thu Jan  1 00:00:00 1970$/\1Tue Jan  5 01:13:15 2027/|carries a time stamp
an export time stamp|s/^\(Time\/Date[[:space:]]*stamp[[:space:]]*\)0$/\15ff3c1a2/|export table carries a time stamp (5ff3c1a2)
no export time stamp|/^Time\/Date[[:space:]]*stamp/d|prints no time stamp of its export table
no import table|/DLL Name:/d|imports from no DLL
CASES
exit $status
