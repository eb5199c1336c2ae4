#!/bin/sh
# One list of build dependencies: install-deps.sh's build job is
# debian/control's Build-Depends, less debhelper and the entries marked
# <!nocheck>, and beside what build-essential brings (make, g++); the
# <!nocheck> entries are packages of its test job. Both directions are held:
# a package on one side only fails, named.
# Usage: release_build_depends.sh [CONTROL]   (default: debian/control)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
control=${1:-$source/debian/control}
[ -f "$control" ] || { echo "FAIL: no $control"; exit 1; }
# Build-Depends' entries, one a line: NAME, or NAME nocheck.
# The field and its continuation lines.
entries=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
  on && /^[ \t]/ { print; next } { on = 0 }' "$control")
entries=$(echo "$entries" | tr ',' '\n' | sed 's/([^)]*)//g; s/\[[^]]*\]//g' |
  awk 'NF { name = $1; nocheck = ($0 ~ /<!nocheck>/); print name (nocheck ? " nocheck" : "") }')
[ -n "$entries" ] || { echo "FAIL: $control has no Build-Depends"; exit 1; }
declared=$(echo "$entries" | awk 'NF == 1 && $1 !~ /^debhelper/ { print $1 }' | LC_ALL=C sort -u)
nocheck=$(echo "$entries" | awk 'NF == 2 { print $1 }' | LC_ALL=C sort -u)
needed=$(sh "$source/scripts/install-deps.sh" --list build | grep -vx -e make -e 'g++' | LC_ALL=C sort -u)
tests=$(sh "$source/scripts/install-deps.sh" --list test)
failed=0
same=$(sh "$source/tests/support/same_lines.sh" "install-deps.sh's build job (against $control's Build-Depends)" \
  "$declared" "$needed") || { echo "$same" | sed 's/^/FAIL: /'; failed=1; }
for pkg in $nocheck; do
  echo "$tests" | grep -qx "$pkg" ||
    { echo "FAIL: $pkg is <!nocheck> in $control but not in install-deps.sh's test job"; failed=1; }
done
[ $failed -eq 0 ] || exit 1
echo "Build-Depends: $(echo $declared) (install-deps.sh's build job: $(echo $needed) and build-essential);" \
  "<!nocheck>: $(echo ${nocheck:-none})"
