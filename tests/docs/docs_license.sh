#!/bin/sh
# The license is one: the README's License section names it, LICENSE holds
# its text, and the bundle's doap:license and the Debian copyright files say
# the same.
# Usage: docs_license.sh BUNDLE_DIR
set -eu
bundle=${1:?usage: docs_license.sh BUNDLE_DIR}
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

name=$(sed -n '/^## License/,$p' "$source/README.md" | sed -n 's/^\([A-Za-z0-9.-]*\);.*/\1/p' | head -n 1)
[ -n "$name" ] || { echo "FAIL: README.md's License section names no license"; exit 1; }
# The first words of each license text the project may carry.
case $name in
ISC) text='Permission to use, copy, modify, and/or distribute this software for any' ;;
*) echo "FAIL: no text known for '$name': add its first words here"; exit 1 ;;
esac
grep -qF "$text" "$source/LICENSE" || fail "LICENSE is not the $name text"

lower=$(echo "$name" | tr 'A-Z' 'a-z')
# From standard input, with a base of its own: a file URI made of a path with
# a space or a % in it would need encoding.
licenses=$(sordi - http://tovric.invalid/ <"$bundle/tovric.ttl" 2>/dev/null |
  sed -n 's|.*<http://usefulinc.com/ns/doap#license> <\([^>]*\)> \.$|\1|p')
[ "$licenses" = "http://opensource.org/licenses/$lower" ] ||
  fail "doap:license is '$licenses', not http://opensource.org/licenses/$lower"

# debian/copyright, and the copyright file release.sh writes.
for file in "$source/debian/copyright" "$source/scripts/release.sh"; do
  fields=$(grep -o 'License: [A-Za-z0-9.+-]*' "$file" | sed 's/^License: //' | sort -u)
  [ "$fields" = "$name" ] || fail "$(basename "$file") says License: $fields"
done
[ $failed -eq 0 ] && echo "$name: README.md, LICENSE, doap:license, debian/copyright, release.sh"
