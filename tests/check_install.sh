#!/bin/sh
# Installs the bundle into a staging directory with DESTDIR, checks that
# lilv finds the plugin there, then uninstalls and checks that exactly the
# installed files are gone. Usage: check_install.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
uri=http://kuvet.example/plugins/kuvet/tovric
lv2dir=$(sed -n 's/^LV2DIR:PATH=//p' "$build/CMakeCache.txt")
bundle=$stage$lv2dir/tovric.lv2
DESTDIR=$stage cmake --install "$build" >/dev/null
installed=$(cd "$bundle" && ls | tr '\n' ' ')
[ "$installed" = "manifest.ttl tovric.so tovric.ttl " ] ||
  { echo "FAIL: installed: $installed"; exit 1; }
LV2_PATH=$stage$lv2dir lv2ls | grep -qx "$uri" ||
  { echo "FAIL: lilv does not find $uri in the installed bundle"; exit 1; }
touch "$stage$lv2dir/someone-elses-file"
sh "$source/scripts/uninstall.sh" "$build" "$stage" "$lv2dir" >/dev/null
[ ! -e "$bundle" ] || { echo "FAIL: $bundle is still there"; exit 1; }
[ -e "$stage$lv2dir/someone-elses-file" ] ||
  { echo "FAIL: uninstall removed a file it did not install"; exit 1; }
echo "installed and uninstalled $bundle"
