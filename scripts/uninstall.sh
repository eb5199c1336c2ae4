#!/bin/sh
# Removes what `make install` put in place: the bundle's files, as the build
# folder lists them (cmake's own install manifest is overwritten by any later
# `cmake --install`), then the folders that held them once empty, and the
# folder of bundles where make install made it (install-check.sh notes it in
# the build folder). Files and folders that tovric did not make stay.
# Usage: uninstall.sh BUILD_DIR DESTDIR LV2DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
build_facts "${1:?usage: uninstall.sh BUILD_DIR DESTDIR LV2DIR}"
destdir=$2
bundle=$destdir$3/tovric.lv2
# One path a line: the home may hold spaces.
files=$(for f in $TOVRIC_BUNDLE_FILES; do printf '%s\n' "$bundle/$f"; done)
removed=0
while IFS= read -r f; do
  if [ -e "$f" ] || [ -L "$f" ]; then
    rm -f "$f" && echo "Removed $f" && removed=1
  fi
done <<EOF
$files
EOF
# The folders that held them, deepest first, where they are now empty.
printf '%s\n' "$files" | while IFS= read -r f; do dirname "$f"; done | sort -u -r |
  while IFS= read -r dir; do
    if [ -d "$dir" ] && rmdir "$dir" 2>/dev/null; then
      echo "Removed $dir/"
    fi
  done
made=$build/tovric-made-folders
if [ $removed -eq 1 ] && [ -f "$made" ] && grep -qxF "$destdir$3" "$made" && rmdir "$destdir$3" 2>/dev/null; then
  echo "Removed $destdir$3/ (empty; make install made it)"
  grep -vxF "$destdir$3" "$made" >"$made.new" || true
  mv "$made.new" "$made"
fi
[ $removed -eq 1 ] || {
  echo "Nothing to remove: no installed bundle at $bundle"
  echo "(installed elsewhere? give make uninstall the LV2DIR that make install had)"
}
