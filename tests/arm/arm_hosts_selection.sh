#!/bin/sh
# Whether make check-arm-hosts runs every host of another processor that
# the release has. The release's row of cmake/debian-releases.txt names
# the processors whose Debian hosts it runs (arm_hosts); cmake/processors.txt
# selects the hosts tests (arm_hosts yes). A processor that the release has but
# the table marks -, or a table that selects none, would drop out of the
# check silently, and it would still pass; a processor marked yes that the
# release pins no userland for could only skip. Either fails here.
# Usage: arm_hosts_selection.sh [SOURCE_DIR [CODENAME]]
#   SOURCE_DIR: the tree whose tables and scripts are read, this one by
#   default; CODENAME: the userland's release, TOVRIC_USERLAND_RELEASE or
#   else this machine's
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
# The tables and scripts read are those of SOURCE_DIR: lib.sh's helpers
# run the scripts of $source.
source=${1:-$source}
release() { debian_release "$@"; }
codename=${2:-${TOVRIC_USERLAND_RELEASE:-$(release native)}}
title="Debian $(release version "$codename") ($codename)"
wanted=$(release arm_hosts "$codename" | tr ',' '\n' | grep -vx -- '-' || true)
selected=$(processor where arm_hosts yes)
failed=0
for name in $wanted; do
  echo "$selected" | grep -qx "$name" || {
    echo "FAIL: $title has Debian's $name hosts (arm_hosts, cmake/debian-releases.txt), but" \
      "cmake/processors.txt selects none for $name (arm_hosts $(processor arm_hosts "$name"))"
    failed=1
  }
done
for name in $selected; do
  echo "$wanted" | grep -qx "$name" || {
    echo "FAIL: cmake/processors.txt selects $name's hosts (arm_hosts yes), but $title pins no $name" \
      "userland (arm_hosts, cmake/debian-releases.txt)"
    failed=1
  }
done
[ -n "$wanted$selected" ] || {
  echo "FAIL: make check-arm-hosts would run no host: $title's arm_hosts is - and cmake/processors.txt selects none"
  failed=1
}
[ $failed -eq 0 ] || exit 1
echo "$title: make check-arm-hosts runs Debian's hosts of $(echo "$wanted" | paste -sd, | sed 's/,/, /g')"
