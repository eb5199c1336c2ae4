#!/bin/sh
# Reads cmake/processors.txt, the table of processors.
#   processor.sh list              every processor's Debian name
#   processor.sh cross             those the build machine does not run
#   processor.sh native            the build machine's
#   processor.sh FIELD NAME        one field of NAME's row (see the table's head)
set -eu
table=$(dirname "$0")/../cmake/processors.txt
rows() { grep -v '^#' "$table" | grep -v '^[[:space:]]*$'; }
native() {
  arch=$(dpkg --print-architecture 2>/dev/null || true)
  if [ -z "$arch" ]; then
    machine=$(uname -m)
    arch=$(rows | awk -v m="$machine" '{ n = split($3, u, ","); for (i = 1; i <= n; i++) if (u[i] == m) print $1 }')
  fi
  echo "$arch"
}
case ${1:?usage: processor.sh list|cross|native|FIELD NAME} in
list) rows | awk '{ print $1 }' ;;
native) native ;;
cross) rows | awk -v n="$(native)" '$1 != n { print $1 }' ;;
*)
  column=$(grep '^# debian ' "$table" | tr -s ' ' '\n' | grep -v '^#$' | grep -nx "$1" | cut -d: -f1)
  [ -n "$column" ] || { echo "processor.sh: no field '$1'" >&2; exit 2; }
  value=$(rows | awk -v name="${2:?processor.sh: which processor?}" -v c="$column" '$1 == name { print $c }')
  [ -n "$value" ] || { echo "processor.sh: no processor '$2' in $table" >&2; exit 2; }
  echo "$value"
  ;;
esac
