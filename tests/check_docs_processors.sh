#!/bin/sh
# The README's table of which files to pick on which machine is a copy of
# cmake/processors.txt for readers: one row per processor, with its
# `uname -m` names, its archive and its package, and no other row.
# Usage: check_docs_processors.sh
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
processor() { sh "$source/scripts/processor.sh" "$@"; }
rows=$(grep '^| `[a-z0-9_]*`' "$source/README.md" | grep 'tovric-VERSION-linux-')
failed=0
for name in $(processor list); do
  archive=tovric-VERSION-linux-$(processor archive "$name")
  package=tovric-lv2_VERSION-1_$name
  names=$(processor uname "$name" | sed 's/,/`, `/g; s/^/`/; s/$/`/')
  echo "$rows" | grep -F "| $names " | grep -F "\`$archive\`" | grep -qF "\`$package\`" ||
    { echo "FAIL: README.md has no row: $names | $archive | $package"; failed=1; }
done
[ "$(echo "$rows" | wc -l)" -eq "$(processor list | wc -l)" ] ||
  { echo "FAIL: README.md's table has $(echo "$rows" | wc -l) rows:"; echo "$rows"; failed=1; }
[ $failed -eq 0 ] && echo "README.md: one row for each of $(processor list | tr '\n' ' ')"
