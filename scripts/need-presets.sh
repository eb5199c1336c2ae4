#!/bin/sh
# Stops make at once, before it installs or builds anything, where the
# CMake presets that make uses cannot run: on a Debian release that
# cmake/debian-releases.txt serves by its package (its CMake is older than
# the presets need), or with an installed CMake that is older. It names
# what is needed and the two ways that remain.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
need=$(presets_cmake)
[ -n "$need" ] || die "CMakePresets.json names no cmakeMinimumRequired"
have=""
codename=$(debian_release native 2>/dev/null || true)
if [ -n "$codename" ] && [ "$(debian_release served "$codename" 2>/dev/null)" = package ]; then
  have="Debian $(debian_release version "$codename") ships CMake $(debian_release cmake "$codename")"
elif command -v cmake >/dev/null 2>&1; then
  version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
  lowest=$(printf '%s\n%s\n' "$version" "$need" | sort -t. -k1,1n -k2,2n | head -n 1)
  [ "$lowest" = "$need" ] || have="this machine has CMake $version"
fi
[ -n "$have" ] || exit 0
echo "make: tovric's make targets need CMake $need or later (for CMakePresets.json), and $have." >&2
echo "Two ways remain: install the release's .deb (README.md, Debian package)," >&2
echo "or the plain CMake build of docs/building.md, which needs CMake 3.18 (The plain CMake build)." >&2
exit 1
