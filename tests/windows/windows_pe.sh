#!/bin/sh
# The Windows DLL's contract, read from its PE tables: it exports
# lv2_descriptor alone; it imports malloc, free and rand alone, from
# msvcrt.dll alone (no libgcc, libstdc++ or winpthread DLL, no delayed
# import); it has no entry point and no TLS callbacks, so Windows runs none
# of its code when a host loads it; and its PE carries no time stamp.
# Every fault is named, with the symbol or DLL at fault.
# Usage: windows_pe.sh DLL [OBJDUMP [FORMAT]]   (FORMAT: objdump's, pei-x86-64)
set -eu
dll=${1:?usage: windows_pe.sh DLL [OBJDUMP [FORMAT]]}
objdump=${2:-x86_64-w64-mingw32-objdump}
format=${3:-}
tables=$("$objdump" -p "$dll") || { echo "FAIL: $objdump cannot read $dll"; exit 1; }
status=0
fail() { echo "FAIL: $*"; status=1; }

if [ -n "$format" ] && ! echo "$tables" | grep -q "file format $format\$"; then
  fail "$dll is not $format: $(echo "$tables" | sed -n 's/.*file format //p')"
fi
echo "$tables" | grep -q '^Characteristics.*' || fail "$dll has no PE header that $objdump reads"
echo "$tables" | grep -q '^[[:space:]]*DLL$' || fail "$dll is not a DLL"
entry=$(echo "$tables" | sed -n 's/^AddressOfEntryPoint[[:space:]]*//p')
[ -n "$entry" ] || fail "$dll: no AddressOfEntryPoint in its header"
[ -z "$entry" ] || [ "$(echo "$entry" | tr -d 0)" = "" ] ||
  fail "$dll has an entry point ($entry): start-up code runs when it is loaded"
# A data directory's line: Entry N RVA SIZE NAME.
directory() { echo "$tables" | awk -v n="$1" '$1 == "Entry" && $2 == n { print $3 $4 }'; }
for pair in "9 TLS callbacks (Thread Storage Directory)" "d delayed imports (Delay Import Directory)"; do
  value=$(directory "${pair%% *}")
  [ -n "$value" ] || { fail "$dll: no data directory ${pair%% *} in its header"; continue; }
  [ "$(echo "$value" | tr -d 0)" = "" ] || fail "$dll has ${pair#* }: $value"
done
# The header's stamp (as a date) and the export table's (a number).
stamp=$(echo "$tables" | sed -n '/^Time\/Date[[:space:]]*stamp/d; s/^Time\/Date[[:space:]]*//p')
[ "$stamp" = "Thu Jan  1 00:00:00 1970" ] || fail "$dll carries a time stamp ($stamp): two builds would differ"
stamp=$(echo "$tables" | sed -n 's/^Time\/Date[[:space:]]*stamp[[:space:]]*//p')
# The DLL exports a symbol, so it has an export table, and its stamp.
[ -n "$stamp" ] || fail "$dll: $objdump prints no time stamp of its export table"
[ -z "$stamp" ] || [ "$stamp" = 0 ] || fail "$dll's export table carries a time stamp ($stamp)"

# The imports: a "DLL Name:" line, then its functions up to an empty line:
# their address, hint and name (binutils 2.40), or address, ordinal, hint
# and name (2.44).
imports=$(echo "$tables" | awk '
  /^[[:space:]]*DLL Name:/ { dll = $3; print dll " -"; next }
  dll != "" && /^[[:space:]]*$/ { dll = ""; next }
  dll != "" && $1 ~ /^[0-9a-f]+$/ && (NF == 3 || NF == 4) { print dll, $NF }')
dlls=$(echo "$imports" | awk 'NF { print $1 }' | sort -u)
[ -n "$dlls" ] || fail "$dll imports from no DLL: $objdump printed no import table"
for name in $dlls; do
  case $(echo "$name" | tr 'A-Z' 'a-z') in
  msvcrt.dll) ;;
  libgcc* | libstdc++* | libwinpthread*) fail "$dll needs $name, a runtime DLL of the compiler" ;;
  *) fail "$dll imports from $name, a DLL beyond msvcrt.dll:" \
    "$(echo "$imports" | awk -v d="$name" '$1 == d && $2 != "-" { print $2 }' | tr '\n' ' ')" ;;
  esac
done
functions=$(echo "$imports" | awk 'tolower($1) == "msvcrt.dll" && $2 != "-" { print $2 }' | sort -u)
for function in $functions; do
  case $function in
  free | malloc | rand) ;;
  *) fail "$dll imports $function from msvcrt.dll: only malloc, free and rand are allowed" ;;
  esac
done
for function in free malloc rand; do
  echo "$functions" | grep -qx "$function" || fail "$dll does not import $function: the table is not read"
done

# The exports: the names after "[Ordinal/Name Pointer] Table" (2.44 adds
# the ordinal base to that line, and a line of column names below it), up
# to an empty line.
exports=$(echo "$tables" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && /^[[:space:]]*$/ { on = 0 }
  on && /^[[:space:]]*\[ *[0-9]+\]/ { print $NF }')
[ -n "$exports" ] || fail "$dll exports nothing: lv2_descriptor is missing"
for symbol in $exports; do
  [ "$symbol" = lv2_descriptor ] || fail "$dll exports $symbol: only lv2_descriptor is allowed"
done
echo "$exports" | grep -qx lv2_descriptor || [ -z "$exports" ] || fail "$dll does not export lv2_descriptor"

[ $status -eq 0 ] && echo "pe: exports lv2_descriptor; imports $(echo "$functions" | tr '\n' ' ')from msvcrt.dll; no entry point, no TLS, no time stamp"
exit $status
