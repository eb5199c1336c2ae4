#!/bin/sh
# The release table's check (release_table.sh) judged on copies of
# the tree: the copy as it is passes; a change to the table that leaves a
# copy behind, a copy changed alone, a release that distro-info-data's
# debian.csv lacks, a missing csv and a plain build whose CMake a release
# lacks (3.9 against 3.18: not compared as text) each fail, and the failure names the
# copy and the table (or the csv) both. And the support dates are read at
# their edges: a date of today is still supported.
# Usage: release_table_cases.sh
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
make_work
csv=${TOVRIC_DEBIAN_CSV:-/usr/share/distro-info/debian.csv}
[ -r "$csv" ] || skip "no $csv (Debian package distro-info-data)"
grep -v '^[0-9]*,Trixie,' "$csv" >"$work/no-trixie.csv"

# case @ file @ the sed script applied to it (or the csv to read) @ the
# words its failure says, split at ;
cases=$(cat <<'EOF_CASES'
clean @ - @ - @ -
cmake @ cmake/debian-releases.txt @ /^bullseye /s/ 3\.18 / 3.16 / @ CMake 3.18 is older;CMake 3.16;cmake/debian-releases.txt
served @ cmake/debian-releases.txt @ /^bookworm /s/ source / package / @ Debian 12 from source;serves it 'package';(Debian 13), the releases cmake/debian-releases.txt
added @ cmake/debian-releases.txt @ /^sid /i duke 15 early - - - - - - - no no - - - - @ no row '| 15 (duke) |' (cmake/debian-releases.txt;(`served early`: Debian 15 and 14
ended @ cmake/debian-releases.txt @ /^bullseye /s/ yes$/ -/ @ LTS ended;debian.csv;ended of bullseye is '-'
date @ README.md @ /^| 13 /s/LTS until 2030-06-30/LTS until 2030-07-31/ @ README.md says;LTS until 2030-07-31;debian.csv: 'security support until 2028-08-09, LTS until 2030-06-30'
still-works @ README.md @ /^| 11 /s/the .deb and the plain build still work/the .deb works/ @ README.md's row of Debian 11;the .deb and the plain build still work
heading @ README.md @ s/^\*\*From source\*\* (Debian 13 and 12)/**From source** (Debian 13)/ @ README.md's '**From source**';(Debian 13 and 12), the releases cmake/debian-releases.txt
walks @ docs/testing.md @ s/(`served package`: Debian 11,/(`served package`: Debian 10,/ @ docs/testing.md;(`served package`: Debian 11, as cmake/debian-releases.txt
not-in-csv @ csv @ no-trixie.csv @ README.md's row of Debian 13;'trixie' is not in
no-csv @ csv @ nowhere.csv @ README.md's row of Debian;no /;nowhere.csv to read
plain @ CMakeLists.txt @ s/^cmake_minimum_required(VERSION 3\.18/cmake_minimum_required(VERSION 3.20/ @ Debian 11 CMake 3.18, older than the 3.20 of CMakeLists.txt;docs/building.md's '**The plain CMake build**';scripts/need-presets.sh
plain-building @ docs/building.md @ s/^included; CMake 3\.18 or later)/included; CMake 3.16 or later)/ @ docs/building.md's '**The plain CMake build**';CMake 3.18 or later), as cmake/debian-releases.txt and CMakeLists.txt
version-text @ cmake/debian-releases.txt @ /^bullseye /s/ 3\.18 / 3.9 / @ Debian 11 CMake 3.9, older than the 3.18
EOF_CASES
)

field() { echo "$1" | awk -F' @ ' -v n="$2" '{ gsub(/^ +| +$/, "", $n); print $n }'; }
failed=0
while read -r line; do
  name=$(field "$line" 1) file=$(field "$line" 2) script=$(field "$line" 3) words=$(field "$line" 4)
  tree=$work/$name
  mkdir -p "$tree/tests/docs" "$tree/docs"
  cp -r "$source/scripts" "$source/cmake" "$tree/"
  cp "$source/README.md" "$source/CMakePresets.json" "$source/CMakeLists.txt" "$tree/"
  cp "$source/docs/testing.md" "$source/docs/development.md" "$source/docs/building.md" "$tree/docs/"
  cp "$source/tests/docs/release_table.sh" "$tree/tests/docs/"
  use_csv=$csv
  case $file in
  -) ;;
  csv) use_csv=$work/$script ;;
  *) sed -i "$script" "$tree/$file"
     ! cmp -s "$source/$file" "$tree/$file" || echo "FAIL: case $name: its change left $file as it was" >"$tree.verdict" ;;
  esac
  echo "$use_csv" >"$tree.csv"
  echo "$name @ $words" >>"$work/cases"
done <<EOF_CASES
$cases
EOF_CASES
# The cases' checks at once, each in its own tree.
sed 's/ @ .*//' "$work/cases" | xargs -P 8 -I NAME sh -c 'tree=$1/$2
  TOVRIC_DEBIAN_CSV=$(cat "$tree.csv") sh "$tree/tests/docs/release_table.sh" >"$tree.log" 2>&1
  echo $? >"$tree.status"' run "$work" NAME
while read -r line; do
  name=$(field "$line" 1) words=$(field "$line" 2)
  status=$(cat "$work/$name.status")
  verdict=$(cat "$work/$name.verdict" 2>/dev/null || true)
  if [ "$words" = - ]; then
    [ "$status" -eq 0 ] || verdict="FAIL: case $name: the tree as it is fails:
$(cat "$work/$name.log")"
  elif [ "$status" -eq 0 ]; then
    verdict="FAIL: case $name passed; it must fail"
  else
    missing=$(echo "$words" | tr ';' '\n' | while IFS= read -r word; do
      grep -qF -- "$word" "$work/$name.log" || printf ' [%s]' "$word"
    done)
    [ -z "$missing" ] || verdict="FAIL: case $name failed without saying$missing:
$(sed 's/^/  /' "$work/$name.log")"
  fi
  if [ -n "$verdict" ]; then
    echo "$verdict"
    failed=1
  else
    echo "pass  $name: $(grep -m 1 '^FAIL' "$work/$name.log" || echo passes)"
  fi
done <"$work/cases"

# Debian's dates read at their edges: support runs through its last day
# and has ended the day after (as distro-info counts it). A day that turns
# during the reading is read again.
for _ in 1 2; do
  today=$(date -u +%F)
  printf 'version,codename,series,created,release,eol,eol-lts,eol-elts\n14,Forky,forky,2025-08-09,2026-06-01,%s,%s,\n' \
    "$(date -u -d "$today - 1 day" +%F)" "$today" >"$work/edges.csv"
  life=$(TOVRIC_DEBIAN_CSV=$work/edges.csv sh "$source/scripts/debian-release.sh" life forky 2>&1 || true)
  [ "$(date -u +%F)" != "$today" ] || break
done
want="security support ended $(date -u -d "$today - 1 day" +%F), LTS until $today"
if [ "$life" = "$want" ]; then
  echo "pass  edges: $life"
else
  echo "FAIL: case edges: support that ends today and ended yesterday reads '$life', not '$want'"
  failed=1
fi
exit $failed
