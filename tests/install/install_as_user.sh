#!/bin/sh
# `make install` and `make uninstall` as a user who is not root, with a HOME
# of their own: the bundle goes to ~/.lv2/tovric.lv2, where lilv finds it,
# and goes again. Run on a copy of the source tree that the user owns; as
# root (in CI), as the unprivileged user nobody.
# Usage: install_as_user.sh SOURCE_DIR BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
source=$(cd "${1:?usage: install_as_user.sh SOURCE_DIR BUILD_DIR}" && pwd)
build_facts "${2:?usage: install_as_user.sh SOURCE_DIR BUILD_DIR}"
make_work
chmod 0755 "$work"
mkdir -p "$work/home" "$work/tree"
# The tree without its build folders.
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/tree" -xf -

as_user="env"
if [ "$(id -u)" -eq 0 ]; then
  need_command setpriv util-linux
  chown -R nobody:nogroup "$work/home" "$work/tree"
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups env"
fi
# A make of its own, not a job of the make that runs the tests.
user_make() { # TARGET
  (cd "$work/tree" && $as_user -u MAKEFLAGS -u MFLAGS -u MAKELEVEL HOME="$work/home" \
    make "$1") >>"$work/make.log" 2>&1 || { cat "$work/make.log"; echo "FAIL: make $1"; exit 1; }
}
found() { LV2_PATH=$work/home/.lv2 lv2ls | grep -qx "$TOVRIC_URI"; }

user_make install
[ -f "$work/home/.lv2/tovric.lv2/manifest.ttl" ] ||
  { cat "$work/make.log"; echo "FAIL: make install put nothing in ~/.lv2/tovric.lv2"; exit 1; }
found || { echo "FAIL: lv2ls does not find $TOVRIC_URI in ~/.lv2"; exit 1; }
echo "make install: ~/.lv2/tovric.lv2, found by lv2ls"
user_make uninstall
[ ! -e "$work/home/.lv2/tovric.lv2" ] || { cat "$work/make.log"; echo "FAIL: make uninstall left ~/.lv2/tovric.lv2"; exit 1; }
! found || { echo "FAIL: lv2ls still finds $TOVRIC_URI"; exit 1; }
echo "make uninstall: ~/.lv2/tovric.lv2 gone"
