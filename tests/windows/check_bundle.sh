#!/bin/sh
# The Windows bundle as lilv reads it on Linux: the plugin's binary must
# resolve to the DLL the build made (tovric.dll), not to a .so.
# Usage: check_bundle.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:?usage: check_bundle.sh BUILD_DIR}"
need_command lv2info lilv-utils
[ -f "$TOVRIC_MODULE" ] || { echo "FAIL: no DLL at $TOVRIC_MODULE"; exit 1; }
binary=$(LV2_PATH="$TOVRIC_LV2_PATH:$TOVRIC_LV2_DATA_PATH" lv2info "$TOVRIC_URI" |
  sed -n 's/^[[:space:]]*Binary:[[:space:]]*//p')
[ -n "$binary" ] || { echo "FAIL: lilv finds no binary for $TOVRIC_URI in $TOVRIC_LV2_PATH"; exit 1; }
case $binary in
*/tovric.dll) ;;
*) echo "FAIL: lilv resolves the binary to $binary, not tovric.dll"; exit 1 ;;
esac
[ "$binary" = "file://$TOVRIC_MODULE" ] ||
  { echo "FAIL: lilv resolves the binary to $binary, not the build's $TOVRIC_MODULE"; exit 1; }
echo "lilv: binary $binary"
