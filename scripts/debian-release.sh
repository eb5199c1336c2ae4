#!/bin/sh
# Reads cmake/debian-releases.txt, the table of supported Debian releases.
#   debian-release.sh list              every release's codename
#   debian-release.sh native            this machine's codename (os-release)
#   debian-release.sh where FIELD VALUE the releases whose FIELD is VALUE
#   debian-release.sh FIELD NAME        one field of NAME's row (see the
#                                       table's head); NAME may be "native"
#   debian-release.sh skips SUITE [NAME] the skips allowed in SUITE on NAME
#                                       (default: this machine's release),
#                                       as REGEX<tab>REASON lines
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
table=$source/cmake/debian-releases.txt
rows() { grep -v -e "^#" -e "^skip[[:space:]]" "$table" | grep -v "^[[:space:]]*$"; }
column() { # FIELD: its column's number
  number=$(grep '^# codename ' "$table" | tr -s ' ' '\n' | grep -v '^#$' | grep -nx "$1" | cut -d: -f1)
  [ -n "$number" ] || die "no field '$1'"
  echo "$number"
}
native() {
  codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  # Unstable and testing carry no codename of their own in os-release.
  [ -n "$codename" ] || codename=$(sed -n 's,^\([a-z]*\)/sid$,sid,p' /etc/debian_version 2>/dev/null)
  [ -n "$codename" ] || die "this machine names no Debian release"
  echo "$codename"
}
field() { # FIELD NAME
  c=$(column "$1")
  name=$2
  [ "$name" != native ] || name=$(native)
  value=$(rows | awk -v name="$name" -v c="$c" '$1 == name { print $c }')
  [ -n "$value" ] || die "Debian '$name' is not a supported release ($table)"
  echo "$value"
}
case ${1:?usage: debian-release.sh list|native|where|skips|FIELD NAME} in
list) rows | awk '{ print $1 }' ;;
native) native ;;
where)
  c=$(column "${2:?debian-release.sh where FIELD VALUE}")
  rows | awk -v c="$c" -v v="${3:?debian-release.sh where FIELD VALUE}" '$c == v { print $1 }'
  ;;
skips)
  suite=${2:?debian-release.sh skips SUITE [NAME]}
  name=${3:-native}
  [ "$name" != native ] || name=$(native)
  awk -v r="$name" -v s="$suite" '$1 == "skip" && ($2 == "*" || $2 == r) && $3 == s {
    reason = $0; sub(/^skip[ \t]+[^ \t]+[ \t]+[^ \t]+[ \t]+[^ \t]+[ \t]+/, "", reason)
    print $4 "\t" reason }' "$table"
  ;;
*) field "$1" "${2:?debian-release.sh: which release?}" ;;
esac
