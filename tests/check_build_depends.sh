#!/bin/sh
# The Debian source names as build dependencies every package that a plain
# build of the plugin needs (install-deps.sh's build job), but those that
# build-essential brings.
# Usage: check_build_depends.sh
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
needed=$(sh "$source/scripts/install-deps.sh" --list build)
declared=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$source/debian/control" | sed 's/^Build-Depends://' |
  tr ',' '\n' | sed 's/(.*)//; s/<.*>//; s/[[:space:]]//g' | grep -v '^$' | grep -v '^[A-Z]')
missing=""
for pkg in $needed; do
  case $pkg in make | g++) continue ;; esac # build-essential
  echo "$declared" | grep -qx "$pkg" || missing="$missing $pkg"
done
[ -z "$missing" ] || { echo "FAIL: debian/control's Build-Depends lacks:$missing"; exit 1; }
echo "Build-Depends: $(echo $declared) (covers: $(echo $needed))"
