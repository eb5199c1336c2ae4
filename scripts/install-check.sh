#!/bin/sh
# Before make install puts the bundle in place: warns when another bundle of
# tovric's URI is installed where LV2 hosts look (the Debian package's
# /usr/lib/lv2/tovric.lv2, say), and notes in the build folder whether this
# install makes the folder of bundles, which make uninstall then removes
# once empty, and leaves otherwise.
# Usage: install-check.sh BUILD_DIR DESTDIR LV2DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
build_facts "${1:?usage: install-check.sh BUILD_DIR DESTDIR LV2DIR}"
destdir=${2?usage: install-check.sh BUILD_DIR DESTDIR LV2DIR} lv2dir=${3?usage: install-check.sh BUILD_DIR DESTDIR LV2DIR}
folder=$destdir$lv2dir
# A folder that an earlier install made stays noted.
[ -d "$folder" ] || echo "$folder" >>"$build/tovric-made-folders"
# A staged install (DESTDIR) is not where hosts look.
[ -z "$destdir" ] || exit 0
ours=$(cd "$folder/tovric.lv2" 2>/dev/null && pwd -P || true)
others=""
for dir in $(echo "${LV2_PATH:-}" | tr ':' ' ') ${HOME:+"$HOME/.lv2"} /usr/local/lib/lv2 /usr/lib/lv2 \
  /usr/lib/*-linux-gnu*/lv2 /usr/local/lib/*-linux-gnu*/lv2; do
  for manifest in "$dir"/*/manifest.ttl; do
    [ -f "$manifest" ] && grep -qF "<$TOVRIC_URI>" "$manifest" || continue
    bundle=$(cd "$(dirname "$manifest")" && pwd -P)
    [ "$bundle" != "$ours" ] || continue
    # One a line: a home may hold spaces.
    printf '%s\n' "$others" | grep -qxF "$bundle" || others="$others$bundle
"
  done
done
printf '%s' "$others" | while IFS= read -r bundle; do
  echo "make install: warning: another bundle of $TOVRIC_URI is installed, $bundle"
done
if [ -n "$others" ]; then
  echo "  Hosts load one of them: the higher version, and of equal versions the one whose folder"
  echo "  comes first in LV2_PATH (by default ~/.lv2, then /usr/local/lib/lv2, then /usr/lib/lv2)."
  # The Debian orig tarball has no debian/: name the package in words there.
  echo "  Keep one: remove the other (the Debian package's: sudo apt remove $(package_name 2>/dev/null || echo "its package"))."
fi
