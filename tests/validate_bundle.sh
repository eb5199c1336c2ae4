#!/bin/sh
# Validates the bundle's Turtle against the LV2 and RDF schemas that lv2-dev
# installs, and the MOD terms described in schemas/. Any error or warning
# fails. Usage: validate_bundle.sh BUNDLE LV2_DIR (the folder of core.lv2)
set -u
bundle=$1
schemas=${2:?usage: validate_bundle.sh BUNDLE LV2_DIR}
for dir in "$schemas/schemas.lv2" "$schemas/core.lv2"; do
  if [ ! -d "$dir" ]; then
    echo "FAIL: schema directory $dir is missing (Debian package lv2-dev)"
    exit 1
  fi
done
report=$(sord_validate "$schemas"/schemas.lv2/*.ttl "$schemas"/core.lv2/*.ttl \
  "$(dirname "$0")"/schemas/*.ttl "$bundle"/*.ttl 2>&1)
status=$?
echo "$report"
if [ $status -ne 0 ] || echo "$report" | grep -qiE '^(error|warning)'; then
  echo "FAIL: sord_validate reported problems"
  exit 1
fi
echo "$report" | grep -q 'Found 0 errors' || { echo "FAIL: no summary"; exit 1; }
