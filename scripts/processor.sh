#!/bin/sh
# Reads cmake/processors.txt, the table of processors.
#   processor.sh list              every processor's Debian name
#   processor.sh cross             those the build machine does not run
#   processor.sh native            the build machine's
#   processor.sh where FIELD VALUE those whose FIELD is VALUE
#   processor.sh matches NAME LIB  whether the library LIB is built for NAME
#                                  (ELF class, machine and ABI; readelf's
#                                  header on standard error where it is not)
#   processor.sh FIELD NAME        one field of NAME's row (see the table's head)
#   processor.sh --windows list|FIELD NAME   the same of cmake/windows.txt,
#                                  the Windows builds
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
table=$source/cmake/processors.txt key=debian
if [ "${1:-}" = --windows ]; then
  table=$source/cmake/windows.txt key=name
  shift
fi
rows() { grep -v '^#' "$table" | grep -v '^[[:space:]]*$'; }
column() { # FIELD: its column's number
  number=$(grep "^# $key " "$table" | tr -s ' ' '\n' | grep -v '^#$' | grep -nx "$1" | cut -d: -f1)
  [ -n "$number" ] || die "no field '$1'"
  echo "$number"
}
field() { # FIELD NAME
  c=$(column "$1")
  value=$(rows | awk -v name="$2" -v c="$c" '$1 == name { print $c }')
  [ -n "$value" ] || die "no row '$2' in $table"
  echo "$value"
}
native() {
  name=$(dpkg --print-architecture 2>/dev/null || true)
  if [ -z "$name" ]; then
    c=$(column uname)
    name=$(rows | awk -v m="$(uname -m)" -v c="$c" '
      { n = split($c, u, ","); for (i = 1; i <= n; i++) if (u[i] == m) print $1 }')
  fi
  echo "$name"
}
case ${1:?usage: processor.sh list|cross|native|where|matches|FIELD NAME} in
list) rows | awk '{ print $1 }' ;;
native) native ;;
cross) rows | awk -v n="$(native)" '$1 != n { print $1 }' ;;
where)
  c=$(column "${2:?processor.sh where FIELD VALUE}")
  rows | awk -v c="$c" -v v="${3:?processor.sh where FIELD VALUE}" '$c == v { print $1 }'
  ;;
matches)
  elf=$(field elf "${2:?processor.sh matches NAME LIBRARY}") abi=$(field abi "$2")
  header=$(readelf -h "${3:?processor.sh matches NAME LIBRARY}")
  if echo "$header" | grep -q "^ *Class: *${elf%%:*}\$" &&
     echo "$header" | grep -q "^ *Machine:.*${elf#*:}" &&
     { [ "$abi" = - ] || echo "$header" | grep -q "^ *Flags:.*$abi"; }; then
    exit 0
  fi
  echo "$3 is not built for $2 ($elf, ABI $abi):" >&2
  echo "$header" >&2
  exit 1
  ;;
*) field "$1" "${2:?processor.sh: which processor?}" ;;
esac
