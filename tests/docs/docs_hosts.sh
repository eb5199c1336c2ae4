#!/bin/sh
# docs/hosts.txt, the one list of hosts, against docs/hosts.md's headings,
# both ways: each heading of the guide is a row's section, each row's
# section is a heading, and each host's name is in its heading. A host the
# suite runs names a label that this build's CTest has tests for, and the
# releases it runs on, from cmake/debian-releases.txt; a host it does not
# run says why. The releases a host's row gives are those its suite runs
# it on: this machine's release, and those whose ci is yes in
# cmake/debian-releases.txt (where the walk runs CI's suites), of them only
# those whose arm_hosts names processors for the Arm hosts (arm-hosts). A
# row of a package that is no host (suite none) says why and tells no
# section. The host cases (tests/hosts/cases.txt) run hosts of the list,
# and a host whose label is a case's is run by a case of that label.
# Usage: docs_hosts.sh CTEST BUILD_DIR
set -eu
ctest=${1:?usage: docs_hosts.sh CTEST BUILD_DIR}
build=${2:?usage: docs_hosts.sh CTEST BUILD_DIR}
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
guide=$source/docs/hosts.md list=$source/docs/hosts.txt cases=$source/tests/hosts/cases.txt
releases=$(debian_release list)

# The guide's headings, outside its fenced blocks (a shell comment there
# starts with # too).
headings=$(awk '/^```/ { fenced = !fenced; next } !fenced && /^#+ / { sub(/^#+ +/, ""); print }' "$guide")
rows=$(grep -v '^#' "$list" | grep -v '^[[:space:]]*$' || true)
[ -n "$headings" ] || { echo "FAIL: docs/hosts.md has no headings"; exit 1; }
[ -n "$rows" ] || { echo "FAIL: docs/hosts.txt has no rows"; exit 1; }

failed=0
fail() { echo "FAIL: $*"; failed=1; }
field() { echo "$row" | awk -F ' [|] ' -v n="$1" '{ print $n }'; }
sections=$(echo "$rows" | awk -F ' [|] ' '{ print $2 }')

echo "$headings" | while IFS= read -r heading; do
  echo "$sections" | grep -qxF -- "$heading" ||
    echo "FAIL: docs/hosts.md tells '$heading', which docs/hosts.txt does not list"
done | grep . && failed=1

labels=$("$ctest" --test-dir "$build" --print-labels 2>/dev/null | sed -n 's/^  *//p')
# Where the suites run: this machine's release, and in the walk those whose
# ci is yes. On a machine of a release the walk runs CI's suites in (its
# root, say), the walk's other releases are not seen from here: a row must
# hold these, and may hold others of the table.
native=$(debian_release native 2>/dev/null || true)
walked=$(debian_release where ci yes)
arm_walked=$(for r in $walked; do [ "$(debian_release arm_hosts "$r")" = - ] || echo "$r"; done)
exact=yes
! echo "$walked" | grep -qxF -- "$native" || exact=no
# Testing (served early) is walked, but no host suite's row tells it: there,
# as on a release outside the table, a row must hold the walk's releases.
if ! echo "$releases" | grep -qxF -- "$native" || [ "$(debian_release served "$native")" = early ]; then
  native="" exact=no
fi
runs_on() { # SUITE: the releases it runs hosts on, sorted, comma-separated
  if [ "$1" = arm-hosts ]; then
    { [ -z "$native" ] || [ "$(debian_release arm_hosts "$native")" = - ] || echo "$native"; echo "$arm_walked"; }
  else
    { echo "$native"; echo "$walked"; }
  fi | grep -v '^$' | sort -u | paste -sd, -
}
why_runs() { # SUITE
  where="ci yes in cmake/debian-releases.txt" ci=$walked
  [ "$1" != arm-hosts ] || where="ci yes and arm_hosts in cmake/debian-releases.txt" ci=$arm_walked
  set -- "${native:+$native, the release of this machine}" "$(echo "$ci" | paste -sd, -)"
  [ -z "$2" ] || set -- "$1" "$2 ($where)"
  [ -n "$2" ] || set -- "$1" "no release with $where"
  echo "${1:+$1; }$2"
}
hosts=0
while IFS= read -r row; do
  [ "$(echo "$row" | awk -F ' [|] ' '{ print NF }')" -eq 6 ] ||
    { fail "docs/hosts.txt: not six fields: $row"; continue; }
  host=$(field 1) section=$(field 2) suite=$(field 3) on=$(field 4) why=$(field 5)
  name=$host
  [ "$host" != - ] || name="the section '$section'"
  if [ "$suite" = none ]; then
    [ "$section" = - ] && [ "$on" = - ] || fail "$host: a package that is no host tells no section and no releases"
    case $why in '' | -) fail "$host: the list says not why the package is no host" ;; esac
    [ "$(field 6)" != - ] || fail "$host: a row of a package that is no host names no package"
    continue
  fi
  echo "$headings" | grep -qxF -- "$section" ||
    fail "$name: docs/hosts.md has no section '$section'"
  if [ "$suite" = topic ]; then
    [ "$host" = - ] || fail "$host: a host's row says topic, not its suite label or no"
    continue
  fi
  hosts=$((hosts + 1))
  [ "$host" != - ] || { fail "$name: a host's row names no host"; continue; }
  case $section in *"$host"*) ;; *) fail "$host: its section '$section' does not name it" ;; esac
  if [ "$suite" = no ]; then
    [ "$on" = - ] || fail "$host: the suite does not run it, yet the list names releases: $on"
    case $why in '' | -) fail "$host: the suite does not run it, and the list says not why" ;; esac
  else
    echo "$labels" | grep -qxF -- "$suite" ||
      fail "$host: the suite runs it under the label '$suite', which no test of $build carries"
    [ "$on" != - ] || fail "$host: the suite runs it, and the list names no release"
    for release in $(echo "$on" | tr ',' ' '); do
      echo "$releases" | grep -qxF -- "$release" ||
        fail "$host: '$release' is not a release of cmake/debian-releases.txt"
    done
    given=$(echo "$on" | tr ',' '\n' | sort -u | paste -sd, -)
    want=$(runs_on "$suite")
    if [ "$exact" = yes ]; then
      [ "$given" = "$want" ] ||
        fail "$host: docs/hosts.txt gives the releases $on, and its suite $suite runs it on $want: $(why_runs "$suite")"
    else
      for release in $(echo "$want" | tr ',' ' '); do
        echo ",$given," | grep -qF ",$release," ||
          fail "$host: docs/hosts.txt gives the releases $on, and its suite $suite runs it on $release too: $(why_runs "$suite")"
      done
    fi
  fi
done <<ROWS
$rows
ROWS
[ "$hosts" -gt 0 ] || fail "docs/hosts.txt lists no host"

# The cases' hosts, a line each: the case, its label and one of its hosts.
case_hosts=$(awk '!/^#/ && NF { n = split($4, h, ","); for (i = 1; i <= n; i++) print $1, $3, h[i] }' "$cases")
[ -n "$case_hosts" ] || fail "tests/hosts/cases.txt has no cases"
run=$(echo "$rows" | awk -F ' [|] ' '$3 != "no" && $3 != "topic" { print $1 }')
while read -r case _ host; do
  [ -n "$case" ] || continue
  echo "$run" | grep -qxF -- "$host" ||
    fail "the host case $case runs $host, which docs/hosts.txt does not list as a host the suite runs"
done <<CASES
$case_hosts
CASES
labels_of_cases=$(echo "$case_hosts" | awk '{ print $2 }' | sort -u)
while IFS= read -r row; do
  host=$(field 1) suite=$(field 3)
  echo "$labels_of_cases" | grep -qxF -- "$suite" || continue
  echo "$case_hosts" | awk -v l="$suite" -v h="$host" '$2 == l && $3 == h { found = 1 } END { exit !found }' ||
    fail "$host: docs/hosts.txt runs it under the label $suite, and no case of tests/hosts/cases.txt of that label runs it"
done <<ROWS
$rows
ROWS
[ $failed -eq 0 ] && echo "docs/hosts.md and docs/hosts.txt: $hosts hosts, $(echo "$headings" | wc -l) sections, each in both;" \
  "tests/hosts/cases.txt: $(echo "$case_hosts" | awk '{ print $1 }' | sort -u | wc -l) cases, each of hosts of the list"
exit $failed
