#!/bin/sh
# Installs the bundle the two ways packagers stage it, `--prefix` and
# DESTDIR, and checks that lilv finds the plugin in each; then uninstalls
# the DESTDIR one and checks that exactly the installed files are gone.
# Nothing is written outside a temporary folder.
# Usage: install.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:?usage: install.sh BUILD_DIR}"
uri=$TOVRIC_URI lv2dir=$TOVRIC_LV2DIR
make_work
stage=$work

expect_bundle() { # LV2_DIR
  installed=$(cd "$1/tovric.lv2" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
  [ "$installed" = "$TOVRIC_BUNDLE_FILES " ] ||
    { echo "FAIL: installed in $1: $installed"; exit 1; }
  LV2_PATH=$1 lv2ls | grep -qx "$uri" ||
    { echo "FAIL: lilv does not find $uri in $1"; exit 1; }
}

# Under a prefix of the packager's choosing. An absolute LV2DIR (as
# `make install` sets) ignores the prefix, and installing then would write
# into the live system: only DESTDIR below is checked.
case $lv2dir in
/*) echo "--prefix: not checked, LV2DIR is absolute ($lv2dir)" ;;
*) cmake --install "$build" --prefix "$stage/prefix" >/dev/null
   expect_bundle "$stage/prefix/$lv2dir"
   echo "--prefix: $stage/prefix/$lv2dir/tovric.lv2" ;;
esac

# Staged for a package: DESTDIR in front of the final path.
case $lv2dir in
/*) final=$lv2dir ;;
*) final=/usr/$lv2dir ;;
esac
DESTDIR=$stage/destdir cmake --install "$build" --prefix /usr >/dev/null
expect_bundle "$stage/destdir$final"
echo "DESTDIR: $stage/destdir$final/tovric.lv2"

touch "$stage/destdir$final/someone-elses-file"
sh "$source/scripts/uninstall.sh" "$build" "$stage/destdir" "$final" >/dev/null
[ ! -e "$stage/destdir$final/tovric.lv2" ] ||
  { echo "FAIL: the bundle is still there after uninstall"; exit 1; }
[ -e "$stage/destdir$final/someone-elses-file" ] ||
  { echo "FAIL: uninstall removed a file it did not install"; exit 1; }
echo "installed and uninstalled"
