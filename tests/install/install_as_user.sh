#!/bin/sh
# `make install` and `make uninstall` as a user who is not root, with a HOME
# of their own: the bundle goes to ~/.lv2/tovric.lv2, where lilv finds it,
# and goes again. Given PREFIX, it goes to PREFIX/lib/lv2 instead; given
# LV2DIR as well, to LV2DIR; DESTDIR stages it. Run on a copy of the source
# tree that the user owns; as root (in CI), as the unprivileged user nobody.
# Usage: install_as_user.sh SOURCE_DIR BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
source=$(cd "${1:?usage: install_as_user.sh SOURCE_DIR BUILD_DIR}" && pwd)
build_facts "${2:?usage: install_as_user.sh SOURCE_DIR BUILD_DIR}"
make_work
chmod 0755 "$work"
mkdir -p "$work/home" "$work/tree" "$work/stage"
# The tree without its build folders.
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/tree" -xf -

as_user="env"
if [ "$(id -u)" -eq 0 ]; then
  need_command setpriv util-linux
  chown -R nobody:nogroup "$work/home" "$work/tree" "$work/stage"
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups env"
fi
# A make of its own, not a job of the make that runs the tests.
user_make() { # TARGET [VARIABLE=value...]
  (cd "$work/tree" && $as_user -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u PREFIX -u LV2DIR HOME="$work/home" \
    make "$@") >>"$work/make.log" 2>&1 || { cat "$work/make.log"; echo "FAIL: make $*"; exit 1; }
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

# Given PREFIX (and LV2DIR, or DESTDIR): the bundle where they say, ~/.lv2
# left alone.
installs_into() { # FOLDER VARIABLE=value...
  folder=$1
  shift
  user_make install "$@"
  [ -f "$folder/tovric.lv2/manifest.ttl" ] ||
    { cat "$work/make.log"; echo "FAIL: make install $* put nothing in $folder/tovric.lv2"; exit 1; }
  [ ! -e "$work/home/.lv2/tovric.lv2" ] || { echo "FAIL: make install $* wrote ~/.lv2/tovric.lv2"; exit 1; }
  LV2_PATH=$folder lv2ls | grep -qx "$TOVRIC_URI" ||
    { echo "FAIL: lv2ls does not find $TOVRIC_URI in $folder"; exit 1; }
  user_make uninstall "$@"
  [ ! -e "$folder/tovric.lv2" ] ||
    { cat "$work/make.log"; echo "FAIL: make uninstall $* left $folder/tovric.lv2"; exit 1; }
  echo "make install $*: $folder/tovric.lv2, found by lv2ls; make uninstall: gone"
}
installs_into "$work/stage/prefix/lib/lv2" PREFIX="$work/stage/prefix"
installs_into "$work/stage/lv2" PREFIX="$work/stage/prefix" LV2DIR="$work/stage/lv2"
# Staged as a package stages it.
installs_into "$work/stage/root/usr/lib/lv2" PREFIX=/usr DESTDIR="$work/stage/root"
