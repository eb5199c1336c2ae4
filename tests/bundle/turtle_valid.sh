#!/bin/sh
# Validates the bundle's Turtle with sord_validate against the LV2 and RDF
# schemas that lv2-dev installs, and, given the folder of MOD's own schemas,
# its MOD metadata against those. A run over schemas alone is the baseline
# (MOD's schemas have errors of their own): the bundle fails on any error
# that it adds. Without MOD's schemas, the statements in MOD's vocabularies
# are left out of the judgement, and the MOD run exits 77 (skipped).
# Usage: turtle_valid.sh BUNDLE LV2_DIR (the folder of core.lv2) [MOD_SCHEMAS]
set -u
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
bundle=$1
lv2=${2:?usage: turtle_valid.sh BUNDLE LV2_DIR [MOD_SCHEMAS]}
mod=${3:-}
for dir in "$lv2/schemas.lv2" "$lv2/core.lv2"; do
  [ -d "$dir" ] || { echo "FAIL: schema directory $dir is missing (Debian package lv2-dev)"; exit 1; }
done
# sord_validate skips a file whose path holds a % (it cannot map the file
# URI back), and passes: the Turtle is read from copies in a folder of a
# plain name, each file one argument (a path may hold spaces).
case ${TMPDIR:-/tmp} in *%*) TMPDIR=/tmp ;; esac
make_work
copy() { # DIR NAME: DIR's Turtle, copied into $work/NAME
  mkdir -p "$work/$2"
  cp "$1"/*.ttl "$work/$2/"
}
set -- "$lv2"/schemas.lv2/*.ttl "$lv2"/core.lv2/*.ttl
if [ -n "$mod" ]; then
  [ -d "$mod/mod.lv2" ] && [ -d "$mod/modgui.lv2" ] ||
    skip "MOD's schemas are not at $mod (mod.lv2, modgui.lv2)"
  copy "$mod/mod.lv2" mod.lv2
  copy "$mod/modgui.lv2" modgui.lv2
  set -- "$@" "$work"/mod.lv2/*.ttl "$work"/modgui.lv2/*.ttl
fi
copy "$bundle" bundle.lv2

# One line per reported problem, blank node names made equal; a file that
# sord_validate did not read is a problem too.
problems() { # FILE...
  sord_validate "$@" 2>&1 | awk '
    /^(Skipping file|error reading)/ { print "unread: " $0; next }
    /^(error|warning)/ { if (block != "") print block; block = $0; next }
    /^Found / { next }
    /^ / { sub(/^ +/, ""); if ($0 ~ /^b[0-9]+$/) $0 = "_"; block = block " | " $0; next }
    END { if (block != "") print block }'
}
problems "$@" | sort >"$work/schemas.txt"
if grep '^unread: ' "$work/schemas.txt"; then
  echo "FAIL: sord_validate did not read the schemas"
  exit 1
fi
added=$(problems "$@" "$work"/bundle.lv2/*.ttl | sort | comm -13 "$work/schemas.txt" -)
[ -n "$mod" ] || added=$(echo "$added" | grep -v 'moddevices\.com/ns/' || true)
if [ -n "$added" ]; then
  echo "$added" | sed 's/ | /\n    /g'
  echo "FAIL: sord_validate finds problems in the bundle"
  exit 1
fi
if [ -n "$mod" ]; then
  echo "sord_validate: the bundle adds no problem to LV2's and MOD's schemas ($mod)"
else
  echo "sord_validate: the bundle adds no problem to LV2's schemas (MOD's terms not judged)"
fi
