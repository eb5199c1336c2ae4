#!/bin/sh
# The bundle check (windows_bundle.sh) judged on copies of the build's bundle
# with one fault each: the Turtle naming tovric.so, the DLL missing, the
# Turtle missing. Each must fail, saying what is wrong.
# Usage: windows_bundle_judged.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_work "${1:?usage: windows_bundle_judged.sh BUILD_DIR}" bundle-judged
check=$source/tests/windows/windows_bundle.sh
status=0
# name | the command that makes the fault in the copy, BUNDLE | the words
while IFS='|' read -r name fault words; do
  rm -rf "$work/lv2"
  mkdir -p "$work/lv2"
  cp -r "$TOVRIC_LV2_PATH/tovric.lv2" "$work/lv2/"
  BUNDLE=$work/lv2/tovric.lv2 sh -c "$fault"
  if sh "$check" "$build" "$work/lv2" >"$work/out" 2>&1; then
    echo "FAIL: $name passes:"; cat "$work/out"; status=1
  elif [ $? -eq 77 ]; then
    skip "$(cat "$work/out")"
  elif ! grep -qF "$words" "$work/out"; then
    echo "FAIL: $name fails, but not saying '$words':"; cat "$work/out"; status=1
  else
    echo "pass: $name: $(cat "$work/out")"
  fi
done <<'CASES'
the Turtle names tovric.so|sed -i 's/tovric\.dll/tovric.so/' "$BUNDLE/manifest.ttl"|tovric.so, not
the DLL missing|rm "$BUNDLE/tovric.dll"|no DLL at
no Turtle|rm "$BUNDLE/manifest.ttl"|lilv finds no binary
CASES
exit $status
