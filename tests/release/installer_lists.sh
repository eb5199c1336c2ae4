#!/bin/sh
# The installer's lists (installer/lists.sh), played on a bundle with
# folders two deep, which today's bundle does not have: the File lines
# name each of its files, and the Delete and RMDir lines, run in their
# order as the uninstaller runs them (RMDir removes a folder only when it
# is empty), leave nothing of the installed bundle behind.
# Usage: installer_lists.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
make_work
stage=$work/stage
mkdir -p "$stage/tovric.lv2/modgui/fonts/bold" "$stage/tovric.lv2/presets"
for file in manifest.ttl tovric.ttl tovric.dll modgui/icon.html modgui/fonts/a.ttf \
  modgui/fonts/bold/b.ttf presets/p.ttl; do
  echo "$file" >"$stage/tovric.lv2/$file"
done
(cd "$stage" && sh "$source/installer/lists.sh" tovric.lv2 "$work/files.nsh" "$work/unfiles.nsh")
status=0
files=$(cd "$stage" && find tovric.lv2 -type f | LC_ALL=C sort)
listed=$(sed -n 's/^File "\(.*\)"$/\1/p' "$work/files.nsh" | LC_ALL=C sort)
[ "$files" = "$listed" ] || { echo "FAIL: the File lines name '$(echo "$listed" | paste -sd' ')', not the bundle's '$(echo "$files" | paste -sd' ')'"; status=1; }

installed=$work/installed/tovric.lv2
mkdir -p "$work/installed"
cp -R "$stage/tovric.lv2" "$installed"
played=0
while IFS= read -r line; do
  path=$(printf '%s' "$line" | sed -n 's/^[A-Za-z]* "${INSTALLED}\(.*\)"$/\1/p' | tr '\\' /)
  case $line in
  Delete*) rm -f "$installed$path" ;;
  RMDir*) rmdir "$installed$path" 2>/dev/null || true ;;
  *) echo "FAIL: the uninstaller's list has a line that is no Delete or RMDir: $line"; status=1 ;;
  esac
  played=$((played + 1))
done <"$work/unfiles.nsh"
[ "$played" -gt 0 ] || { echo "FAIL: the uninstaller's list is empty"; exit 1; }
if [ -e "$installed" ]; then
  echo "FAIL: the uninstaller's $played lines, in their order, leave behind:" \
    "$(cd "$work/installed" && find tovric.lv2 | LC_ALL=C sort | paste -sd' ')"
  status=1
fi
[ $status -ne 0 ] || echo "installer lists: $(echo "$files" | wc -l) files installed; $played lines remove them and their folders"
exit $status
