#!/bin/sh
# Runs a Windows build's programs under Wine, in the build folder's own
# Wine prefix (BUILD_DIR/wine-prefix), or in WINEPREFIX where that is set
# (an installer's test, say). Making the prefix downloads nothing: Wine's
# Mono and Gecko are turned off, and Wine says nothing of its own. Nothing
# is left in HOME or TMPDIR.
#   windows_wine.sh BUILD_DIR prefix                  make the prefix
#   windows_wine.sh BUILD_DIR stop                    wait for the prefix's wineserver
#                                             to end
#   windows_wine.sh BUILD_DIR harness [DLL [CASE...]] the harness on DLL (a Linux or
#                                             a Windows path; the build's
#                                             own DLL by default)
#   windows_wine.sh BUILD_DIR run PROGRAM [ARG...]    any Windows program
# Missing Wine, or the Wine of the build's row (cmake/windows.txt), skips
# (77), naming the Debian package.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:?usage: windows_wine.sh BUILD_DIR prefix|stop|harness|run ...}"
action=${2:?usage: windows_wine.sh BUILD_DIR prefix|stop|harness|run ...}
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
# A new prefix makes menu entries and GStreamer's registry under the XDG
# folders: they go into the build folder, and the menus are not made.
WINEPREFIX=${WINEPREFIX:-$build/wine-prefix}
XDG_CACHE_HOME=$build/wine-home/cache XDG_CONFIG_HOME=$build/wine-home/config
XDG_DATA_HOME=$build/wine-home/data
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEDEBUG=-all
export WINEPREFIX WINEDLLOVERRIDES WINEDEBUG XDG_CACHE_HOME XDG_CONFIG_HOME XDG_DATA_HOME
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
# A wineserver that is told to end leaves its folder under TMPDIR; one that
# ends by itself, once no program runs (in a few seconds), removes it.
stop) wineserver -w 2>/dev/null || true ;;
harness)
  make_prefix
  dll=${1:-$TOVRIC_MODULE}
  [ $# -eq 0 ] || shift
  # A Linux path (a file here, or absolute) becomes the Windows path Wine
  # maps it to; a Windows path is the prefix's.
  if [ -e "$dll" ]; then
    dll=$(winepath -w "$(cd "$(dirname "$dll")" && pwd)/$(basename "$dll")")
  else
    case $dll in
    /*) dll=$(winepath -w "$dll") ;;
    esac
  fi
  exec wine "$TOVRIC_TESTS_DIR/windows/tovric_harness.exe" "$dll" "$@"
  ;;
run)
  make_prefix
  exec wine "$@"
  ;;
*) die "no action '$action' (prefix, stop, harness or run)" ;;
esac
