#!/bin/sh
# The module must export lv2_descriptor alone, need libc alone, and import
# nothing but the allocator and the generator.
set -eu
module=$1
readelf=${READELF:-readelf}
status=0

defined=$($readelf --dyn-syms -W "$module" |
  awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && $4 != "SECTION" { print $8 }' |
  sed 's/@.*//' | sort -u)
if [ "$defined" != "lv2_descriptor" ]; then
  echo "FAIL: exported symbols are:" $defined
  status=1
fi

needed=$($readelf -d -W "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ "$needed" != "libc.so.6" ]; then
  echo "FAIL: NEEDED lists:" $needed
  status=1
fi

# Weak hooks that every module carries (TM clone tables, gmon, cxa_finalize)
# are resolved to nothing when absent; the strong imports are what the
# plugin calls.
imports=$($readelf --dyn-syms -W "$module" |
  awk '$7 == "UND" && $5 == "GLOBAL" && NF >= 8 { print $8 }' |
  sed 's/@.*//' | sort -u | tr '\n' ' ')
if [ "$imports" != "free malloc rand " ]; then
  echo "FAIL: imports are: $imports"
  status=1
fi

[ $status -eq 0 ] && echo "exports: lv2_descriptor; needs: $needed; imports: $imports"
exit $status
