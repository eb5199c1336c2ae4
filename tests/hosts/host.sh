#!/bin/sh
# The test host_CASE: the row CASE of tests/hosts/cases.txt, run by the
# runner of the row's family (run_FAMILY.sh), which the row names.
# Usage: host.sh BUILD_DIR CASE
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
case=${2:?usage: host.sh BUILD_DIR CASE}
family=$(awk -v c="$case" '!/^#/ && $1 == c { print $2 }' "$source/tests/hosts/cases.txt")
[ -n "$family" ] || die "no case '$case' in tests/hosts/cases.txt"
exec sh "$source/tests/hosts/run_$family.sh" "$@"
