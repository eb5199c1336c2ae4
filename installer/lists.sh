#!/bin/sh
# The installer's lists of a staged bundle, for installer/tovric.nsi:
# FILES, the File lines, folder by folder, that install its files, and
# UNFILES, the Delete and RMDir lines that remove exactly those files and
# folders again (never a folder with anything else left in it).
# Usage: lists.sh BUNDLE FILES UNFILES   (BUNDLE: a staged tovric.lv2/; the
#   File lines name its files by BUNDLE as given: makensis -NOCD, run in the
#   folder BUNDLE is relative to, then reads no path but the tree's own
#   names, whatever the locale makes of the folders above)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
bundle=${1:?usage: lists.sh BUNDLE FILES UNFILES}
files=$(cd "$(dirname "${2:?usage: lists.sh BUNDLE FILES UNFILES}")" && pwd)/$(basename "$2")
unfiles=$(cd "$(dirname "${3:?usage: lists.sh BUNDLE FILES UNFILES}")" && pwd)/$(basename "$3")
# A path below the bundle as Windows writes it: backslashes. (printf, not
# echo: dash's echo reads \t in modgui\thumbnail as a tab.)
windows_path() { printf '%s' "$1" | sed 's|^\./||; s|^\.$||; s|/|\\|g'; }
cd "$bundle"
find . -type d | LC_ALL=C sort | while IFS= read -r dir; do
  sub=$(windows_path "$dir")
  printf 'SetOutPath "${INSTALLED}%s"\n' "${sub:+\\$sub}"
  find "$dir" -mindepth 1 -maxdepth 1 -type f | LC_ALL=C sort | while IFS= read -r file; do
    printf 'File "%s"\n' "$bundle/${file#./}"
  done
done >"$files"
{
  find . -type f | LC_ALL=C sort | while IFS= read -r file; do
    printf 'Delete "${INSTALLED}\\%s"\n' "$(windows_path "$file")"
  done
  find . -mindepth 1 -depth -type d | while IFS= read -r dir; do
    printf 'RMDir "${INSTALLED}\\%s"\n' "$(windows_path "$dir")"
  done
  echo 'RMDir "${INSTALLED}"'
} >"$unfiles"
