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
#   debian-release.sh support NAME      until when Debian supports NAME, from
#                                       distro-info-data's debian.csv
#                                       (TOVRIC_DEBIAN_CSV names another):
#                                       VERSION SECURITY LTS, each date or -
#                                       where the csv gives none yet
#   debian-release.sh life NAME         the same, in words, as the walk and
#                                       the README say it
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
  # Testing names its codename in os-release but no VERSION_ID; unstable's
  # os-release is testing's, so a machine of unstable that names none is
  # told by debian_version ("forky/sid" in both: only apt's sources differ).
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
# debian.csv's row of NAME: version,codename,series,created,release,eol,
# eol-lts,eol-elts; a release the csv lacks is said, not guessed.
support() { # NAME
  csv=${TOVRIC_DEBIAN_CSV:-/usr/share/distro-info/debian.csv}
  [ -r "$csv" ] || die "no $csv to read Debian's support dates from (Debian package distro-info-data)"
  awk -F, -v name="$1" '$3 == name { found = 1
      print ($1 == "" ? "-" : $1), ($6 == "" ? "-" : $6), ($7 == "" ? "-" : $7) }
    END { exit !found }' "$csv" ||
    die "Debian '$1' is not in $csv: its support dates are unknown"
}
life() { # NAME
  dates=$(support "$1")
  echo "$dates" | awk -v today="$(date -u +%F)" '
    function when(what, date) { return what (date < today ? " ended " : " until ") date }
    $2 == "-" { print "no support dates yet (not released)"; exit }
    { print when("security support", $2) ", " ($3 == "-" ? "no LTS dates yet" : when("LTS", $3)) }'
}
case ${1:?usage: debian-release.sh list|native|where|skips|support|life|FIELD NAME} in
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
support) support "${2:?debian-release.sh support NAME}" ;;
life) life "${2:?debian-release.sh life NAME}" ;;
*) field "$1" "${2:?debian-release.sh: which release?}" ;;
esac
