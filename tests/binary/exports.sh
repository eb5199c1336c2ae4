#!/bin/sh
# The module must export lv2_descriptor alone, need libc alone, and import
# nothing but the allocator and the generator.
set -eu
module=$1
readelf=${READELF:-readelf}
status=0

# A symbol's line: number, value, size, type, binding, visibility (which
# some processors follow with a note in brackets, ppc64's local entry),
# section, name, and a version's index in parentheses where it has one; so
# the name and the section are counted from the end. Prints "SECTION
# BINDING TYPE NAME" a symbol.
symbols=$($readelf --dyn-syms -W "$module" | awk '$1 ~ /^[0-9]+:$/ && NF >= 8 {
  n = NF; if ($n ~ /^\([0-9]+\)$/) n--
  print $(n - 1), $5, $4, $n }')
defined=$(echo "$symbols" | awk '$1 != "UND" && $2 != "LOCAL" && $3 != "SECTION" { print $4 }' |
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
imports=$(echo "$symbols" | awk '$1 == "UND" && $2 == "GLOBAL" { print $4 }' |
  sed 's/@.*//' | sort -u | tr '\n' ' ')
if [ "$imports" != "free malloc rand " ]; then
  echo "FAIL: imports are: $imports"
  status=1
fi

[ $status -eq 0 ] && echo "exports: lv2_descriptor; needs: $needed; imports: $imports"
exit $status
