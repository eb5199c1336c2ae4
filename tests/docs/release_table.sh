#!/bin/sh
# The release table (cmake/debian-releases.txt) against what this machine
# reports of its own release: its name and number (os-release), and the
# versions and package names that apt finds for the row's CMake, Ardour,
# PipeWire, qemu and compilers; testing, whose os-release has no
# VERSION_ID, by its number in this machine's distro-info-data. And the
# copies for readers: the README's table of releases, one row per release
# served from source, by its package or early with a version, saying which
# ways serve it, the CMake it lacks, and Debian's support dates (from
# distro-info-data's debian.csv, which the table's ended is held to too),
# and no other row; the README's releases from source, and
# docs/testing.md's walks; the plain build's CMake (CMakeLists.txt's),
# which every release must ship, where the docs name it (docs/building.md). Each failure
# names the copy and the table.
# Usage: release_table.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
release() { debian_release "$@"; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The releases the README tells: those served from source or by their
# package, and testing (served early, with a version) before its release.
told() { release where served source; release where served package
  for name in $(release where served early); do [ "$(release version "$name")" = - ] || echo "$name"; done; }
# The versions of the releases served KIND, newest first, as the docs list
# them: "13 and 12".
versions() { # KIND
  for name in $(release where served "$1"); do release version "$name"; done |
    grep -vx -- - | sort -rn | awk '{ v[NR] = $0 } END { for (i = 1; i <= NR; i++) printf "%s%s", v[i], (i == NR ? "" : i == NR - 1 ? " and " : ", ") }'
}
cell() { echo "$1" | awk -F'|' -v n="$2" '{ gsub(/^ +| +$/, "", $n); print $n }'; }
table=cmake/debian-releases.txt
need=$(presets_cmake)

# The README's rows: "| 12 (bookworm) | yes | yes | yes | security support
# ended 2026-07-11, LTS until 2028-06-30 |", the last cell Debian's support
# dates (distro-info-data's debian.csv) as debian-release.sh life says them.
for name in $(told); do
  version=$(release version "$name") served=$(release served "$name")
  row=$(grep "^| $version ($name) *|" "$source/README.md" || true)
  [ -n "$row" ] || { fail "README.md's table of releases has no row '| $version ($name) |' ($table has one)"; continue; }
  from_source=$(cell "$row" 3)
  case $served:$from_source in
  source:yes | package:no* | early:early*) ;;
  *) fail "README.md says '$from_source' of Debian $version from source, but $table serves it '$served'" ;;
  esac
  if [ "$served" = package ]; then
    cmake=$(release cmake "$name")
    case $from_source in
    *"CMake $cmake "*"$need"*) ;;
    *) fail "README.md says '$from_source' of Debian $version, but $table gives it CMake $cmake, and make needs $need" ;;
    esac
  fi
  if ! life=$(release life "$name" 2>&1); then
    fail "README.md's row of Debian $version: $life"
    continue
  fi
  support=$(cell "$row" 6)
  case $support in
  "$life" | "$life:"*) ;;
  *) fail "README.md says '$support' of Debian $version's support, but distro-info-data's debian.csv: '$life'" ;;
  esac
  ended=$(release ended "$name")
  case $life:$ended in
  *"LTS ended"*:yes) echo "$support" | grep -q "the .deb and the plain build still work" ||
    fail "README.md's row of Debian $version, whose LTS ended, does not say that the .deb and the plain build still work" ;;
  *"LTS ended"*:*) fail "Debian $version's LTS ended (debian.csv: '$life'), but $table's ended of $name is '$ended', not yes" ;;
  *:yes) fail "$table's ended of $name is yes, but debian.csv says '$life'" ;;
  esac
done
rows=$(grep -c '^| [0-9][0-9]* ([a-z]*) *|' "$source/README.md" || true)
want=$(told | wc -l)
[ "$rows" -eq "$want" ] || fail "README.md's table of releases has $rows rows, $table $want"

# The docs' other copies: the README's heading for the releases served
# from source, and docs/testing.md's walks of each way a release is served.
grep -q "^\*\*From source\*\* (Debian $(versions source))" "$source/README.md" ||
  fail "README.md's '**From source**' does not say (Debian $(versions source)), the releases $table serves from source"
for kind in source package early; do
  grep -q "(\`served $kind\`: Debian $(versions "$kind")," "$source/docs/testing.md" ||
    fail "docs/testing.md's walk does not say (\`served $kind\`: Debian $(versions "$kind"), as $table serves them"
done
# The plain build's CMake (CMakeLists.txt's cmake_minimum_required), which
# every release told must ship, and the docs that name it and the releases
# that have it alone (served package).
plain=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9]*\.[0-9]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$plain" ] || fail "CMakeLists.txt names no cmake_minimum_required(VERSION N.N...)"
older() { # A B: version A is older than B, number by number
  [ "$1" != "$2" ] && [ "$(printf '%s\n%s\n' "$1" "$2" | sort -t. -k1,1n -k2,2n -k3,3n | head -n 1)" = "$1" ]
}
for name in $(told); do
  cmake=$(release cmake "$name")
  [ "$cmake" = - ] || ! older "$cmake" "$plain" ||
    fail "$table gives Debian $(release version "$name") CMake $cmake, older than the $plain of CMakeLists.txt's plain build"
done
flat() { tr '\n' ' ' <"$source/$1" | tr -s ' '; }
flat docs/building.md | grep -qF "**The plain CMake build** (any release of the README's table, Debian $(versions package) included; CMake $plain or later)" ||
  fail "docs/building.md's '**The plain CMake build**' does not say (any release of the README's table, Debian $(versions package) included; CMake $plain or later), as $table and CMakeLists.txt do"
grep -qF "which needs CMake $plain (The plain CMake build)" "$source/scripts/need-presets.sh" ||
  fail "scripts/need-presets.sh does not say that the plain build needs CMake $plain, as CMakeLists.txt does"
flat docs/building.md | grep -qF "CMake ($plain or later;" ||
  fail "docs/building.md's packagers do not read CMake ($plain or later, as CMakeLists.txt says"
ci=$(release where ci yes | while read -r name; do release version "$name"; done | tr '\n' ' ' | sed 's/ $//')
grep -q "whose \`ci\` is yes, as root (Debian $ci," "$source/docs/testing.md" ||
  fail "docs/testing.md's walk does not say that Debian $ci is the one whose ci is yes in $table"

# This machine's own row.
if ! native=$(release native 2>/dev/null); then
  echo "README.md: a row for each release; this machine names no Debian release, so its row is not checked"
  exit $failed
fi
version_id=$(. /etc/os-release && echo "${VERSION_ID:-}")
if [ -z "$version_id" ]; then
  # Testing (and unstable) name no number: the release's own data has it.
  [ "$(release served "$native")" = early ] ||
    fail "os-release has no VERSION_ID, but $table serves $native '$(release served "$native")', not early"
  version_id=$(release support "$native" | awk '{ print $1 }') || fail "no number for $native"
fi
[ "$version_id" = "$(release version "$native")" ] ||
  fail "this machine's Debian is $version_id (os-release, or debian.csv for testing), the table's version of $native $(release version "$native")"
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
