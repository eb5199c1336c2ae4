#!/bin/sh
# The release table (cmake/debian-releases.txt) against what this machine
# reports of its own release: its name and number (os-release), and the
# versions and package names that apt finds for the row's CMake, Ardour,
# PipeWire, qemu and compilers. And the README's table of releases, a copy
# for readers: one row per release served from source or by its package,
# saying which ways serve it, and no other row.
# Usage: check_release_table.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
release() { debian_release "$@"; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The README's rows: "| 12 (bookworm) | yes | yes | yes |".
for name in $(release where served source) $(release where served package); do
  version=$(release version "$name") served=$(release served "$name")
  row=$(grep "^| $version ($name) *|" "$source/README.md" || true)
  [ -n "$row" ] || { fail "README.md's table of releases has no row '| $version ($name) |'"; continue; }
  from_source=$(echo "$row" | awk -F'|' '{ gsub(/^ +| +$/, "", $3); print $3 }')
  case $served:$from_source in
  source:yes | package:no*) ;;
  *) fail "README.md says '$from_source' of Debian $version from source, but the table serves it '$served'" ;;
  esac
done
rows=$(grep -c '^| [0-9][0-9]* ([a-z]*) *|' "$source/README.md" || true)
want=$(( $(release where served source | wc -l) + $(release where served package | wc -l) ))
[ "$rows" -eq "$want" ] || fail "README.md's table of releases has $rows rows, the release table $want"

# This machine's own row.
if ! native=$(release native 2>/dev/null); then
  echo "README.md: a row for each release; this machine names no Debian release, so its row is not checked"
  exit $failed
fi
[ "$(. /etc/os-release && echo "${VERSION_ID:--}")" = "$(release version "$native")" ] ||
  fail "os-release's VERSION_ID is '$(. /etc/os-release && echo "${VERSION_ID:-}")', the table's version of $native $(release version "$native")"
[ "$(apt-cache policy 2>/dev/null | grep -c 'release ')" -gt 0 ] ||
  { fail "apt knows no archive here (apt-get update first)"; exit 1; }
# The candidate version of PACKAGE, without an epoch.
candidate() { apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: \([0-9]*:\)\{0,1\}//p' | grep -v '(none)' || true; }
starts() { # FIELD PACKAGE: the table's FIELD begins the candidate's version
  want=$(release "$1" "$native")
  [ "$want" != - ] || return 0
  have=$(candidate "$2")
  case $have in
  "$want".* | "$want"[-+~]*) ;;
  *) fail "the table's $1 of $native is $want, but apt offers $2 ${have:-nowhere}" ;;
  esac
}
starts cmake cmake
starts ardour ardour
starts pipewire pipewire
for field in qemu gcc clang; do
  package=$(release "$field" "$native")
  [ "$package" = - ] || [ -n "$(candidate "$package")" ] ||
    fail "the table's $field of $native is the package $package, which apt does not find"
done
[ $failed -eq 0 ] && echo "Debian $native: the release table's row holds; README.md: a row for each release"
exit $failed
