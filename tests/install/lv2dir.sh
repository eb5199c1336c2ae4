#!/bin/sh
# Where the build finds LV2 and installs the bundle, as the lv2 pkg-config
# module says: its headers from its Cflags (a copy, which only the module
# names), and by default lib/lv2 under the prefix, or the module's lv2dir
# made relative to its prefix, as on systems that use lib64. Configures the
# source with a stand-in lv2.pc of each kind, then installs under a staging
# prefix.
# Usage: lv2dir.sh SOURCE_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
source=${1:?usage: lv2dir.sh SOURCE_DIR}
make_work
includedir=$(pkg-config --variable=includedir lv2 2>/dev/null || echo /usr/include)
headers=$work/include
mkdir -p "$headers"
cp -RL "$includedir/lv2" "$headers/"

check() { # NAME LV2DIR_LINE EXPECTED
  mkdir -p "$work/$1/pc"
  { echo "prefix=/usr"
    echo "libdir=\${prefix}/lib64"
    [ -n "$2" ] && echo "$2"
    echo "Name: LV2"; echo "Description: stand-in"; echo "Version: 1.18.10"
    echo "Cflags: -I$headers"
  } >"$work/$1/pc/lv2.pc"
  PKG_CONFIG_LIBDIR=$work/$1/pc PKG_CONFIG_PATH='' \
    cmake -S "$source" -B "$work/$1/build" -DBUILD_TESTING=OFF >/dev/null
  build_facts "$work/$1/build"
  [ "$TOVRIC_LV2DIR" = "$3" ] || { echo "FAIL: $1: LV2DIR is '$TOVRIC_LV2DIR', not '$3'"; exit 1; }
  [ "$TOVRIC_LV2_INCLUDE_DIR" = "$headers" ] ||
    { echo "FAIL: $1: the LV2 headers came from $TOVRIC_LV2_INCLUDE_DIR, not from the module's $headers"; exit 1; }
  cmake --build "$work/$1/build" --target tovric >/dev/null
  cmake --install "$work/$1/build" --prefix "$work/$1/stage" >/dev/null
  [ -f "$work/$1/stage/$3/tovric.lv2/tovric.so" ] ||
    { echo "FAIL: $1: nothing installed in PREFIX/$3"; exit 1; }
  echo "$1: installs into PREFIX/$3"
}

check "no lv2dir" "" lib/lv2
check "lv2dir under lib64" 'lv2dir=${libdir}/lv2' lib64/lv2
