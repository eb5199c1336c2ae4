#!/bin/sh
# The README's table of which files to pick on which machine, and its case
# block that picks the archive, are copies of cmake/processors.txt for
# readers: one row per processor, with its `uname -m` names, its archive
# and its package, and no other row; one case for each `uname -m` name and
# word size a processor's userland reports (a 32-bit one also on the 64-bit
# kernel that runs it), naming its archive, and no other case.
# Usage: docs_processors.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
rows=$(grep '^| `[a-z0-9_]*`' "$source/README.md" | grep 'tovric-VERSION-linux-')
failed=0
for name in $(processor list); do
  archive=tovric-VERSION-linux-$(processor archive "$name")
  package=$(package_name)_VERSION-1_$name
  names=$(processor uname "$name" | sed 's/,/`, `/g; s/^/`/; s/$/`/')
  echo "$rows" | grep -F "| $names " | grep -F "\`$archive\`" | grep -qF "\`$package\`" ||
    { echo "FAIL: README.md has no row: $names | $archive | $package"; failed=1; }
done
[ "$(echo "$rows" | wc -l)" -eq "$(processor list | wc -l)" ] ||
  { echo "FAIL: README.md's table has $(echo "$rows" | wc -l) rows:"; echo "$rows"; failed=1; }

# The case block, as "NAME-BITS ARCHIVE" lines.
cases=$(sed -n '/^case $(uname -m)-$(getconf LONG_BIT) in$/,/^esac$/p' "$source/README.md" |
  sed -n 's/^\(.*\)) arch=\([a-z0-9_]*\) ;;$/\1 \2/p' |
  awk '{ archive = $NF; $NF = ""; n = split($0, names, / *\| */)
         for (i = 1; i <= n; i++) if (names[i] != "") { gsub(/ /, "", names[i]); print names[i], archive } }' |
  LC_ALL=C sort)
want=$(for name in $(processor list); do
  elf=$(processor elf "$name") bits=64
  [ "${elf%%:*}" = ELF64 ] || bits=32
  for u in $(processor uname "$name" | tr ',' ' ') $(processor on64 "$name" | grep -vx -- -); do
    echo "$u-$bits $(processor archive "$name")"
  done
done | LC_ALL=C sort)
[ "$cases" = "$want" ] || { echo "FAIL: README.md's case block picks:"; echo "$cases";
  echo "but cmake/processors.txt gives:"; echo "$want"; failed=1; }
[ $failed -eq 0 ] && echo "README.md: one row and the cases for each of $(processor list | tr '\n' ' ')"
