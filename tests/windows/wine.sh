#!/bin/sh
# Runs a Windows build's programs under Wine, in the build folder's own
# Wine prefix (BUILD_DIR/wine-prefix), or in WINEPREFIX where that is set
# (an installer's test, say). Making the prefix downloads nothing: Wine's
# Mono and Gecko are turned off, and Wine says nothing of its own.
#   wine.sh BUILD_DIR prefix                  make the prefix
#   wine.sh BUILD_DIR stop                    stop the prefix's wineserver
#   wine.sh BUILD_DIR harness [DLL [CASE...]] the harness on DLL (a Linux or
#                                             a Windows path; the build's
#                                             own DLL by default)
#   wine.sh BUILD_DIR run PROGRAM [ARG...]    any Windows program
# Missing Wine, or the Wine of the build's row (cmake/windows.txt), skips
# (77), naming the Debian package.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:?usage: wine.sh BUILD_DIR prefix|stop|harness|run ...}"
action=${2:?usage: wine.sh BUILD_DIR prefix|stop|harness|run ...}
shift 2
need_command wine wine
# Each package of the row's Wine (wine32:i386 runs 32-bit programs).
if command -v dpkg-query >/dev/null 2>&1; then
  for package in $(processor --windows wine "$TOVRIC_WINDOWS" | tr ',' ' '); do
    case $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true) in
    *" installed") ;;
    *) skip "$package is not installed: $TOVRIC_WINDOWS's programs need it (scripts/install-deps.sh $TOVRIC_WINDOWS)" ;;
    esac
  done
fi
WINEPREFIX=${WINEPREFIX:-$build/wine-prefix}
WINEDLLOVERRIDES="mscoree,mshtml="
WINEDEBUG=-all
export WINEPREFIX WINEDLLOVERRIDES WINEDEBUG
# No window: Wine's programs here are console programs.
unset DISPLAY WAYLAND_DISPLAY

make_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  wineboot -i >"$build/wine-prefix.log" 2>&1 ||
    { echo "FAIL: wineboot cannot make $WINEPREFIX:"; cat "$build/wine-prefix.log"; exit 1; }
  wineserver -w
}

case $action in
prefix)
  make_prefix
  echo "Wine prefix: $WINEPREFIX ($(wine --version))"
  ;;
stop) wineserver -k 2>/dev/null || true ;;
harness)
  make_prefix
  dll=${1:-$TOVRIC_MODULE}
  [ $# -eq 0 ] || shift
  # A Linux path becomes the Windows path Wine maps it to.
  case $dll in
  /*) dll=$(winepath -w "$dll") ;;
  esac
  exec wine "$TOVRIC_TESTS_DIR/windows/tovric_harness.exe" "$dll" "$@"
  ;;
run)
  make_prefix
  exec wine "$@"
  ;;
*) die "no action '$action' (prefix, stop, harness or run)" ;;
esac
