#!/bin/sh
# The Windows bundle as lilv reads it on Linux: the plugin's binary must
# resolve to the DLL the build made (tovric.dll), not to a .so.
# Usage: windows_bundle.sh BUILD_DIR [LV2_DIR]   (LV2_DIR: the folder that
#        holds tovric.lv2, the build's own by default)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:?usage: windows_bundle.sh BUILD_DIR [LV2_DIR]}"
lv2=${2:-$TOVRIC_LV2_PATH}
dll=$lv2/tovric.lv2/tovric.dll
[ -f "$dll" ] || { echo "FAIL: no DLL at $dll"; exit 1; }
binary=$(LV2_PATH="$lv2:$TOVRIC_LV2_DATA_PATH" lv2info "$TOVRIC_URI" 2>/dev/null |
  sed -n 's/^[[:space:]]*Binary:[[:space:]]*//p')
[ -n "$binary" ] || { echo "FAIL: lilv finds no binary for $TOVRIC_URI in $lv2"; exit 1; }
# lilv writes the path as a file URI, escaped where a folder's name is not
# plain (a home such as "Zoë d'Arc 100%"): the bundle's own part must match,
# and no other folder on LV2_PATH holds a tovric.lv2.
case $binary in
file://*/tovric.lv2/tovric.dll) ;;
*) echo "FAIL: lilv resolves the binary to $binary, not $dll"; exit 1 ;;
esac
echo "lilv: binary $binary"
