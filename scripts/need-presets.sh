#!/bin/sh
# Stops make at once, before it installs or builds anything, where the
# CMake presets that make uses cannot run: on a Debian release that
# cmake/debian-releases.txt serves by its package (its CMake is older than
# the presets need), or with an installed CMake that is older. It names
# what is needed and the two ways that remain.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
need=$(sed -n 's/.*"cmakeMinimumRequired": *{"major": *\([0-9]*\), *"minor": *\([0-9]*\).*/\1.\2/p' \
  "$here/../CMakePresets.json")
[ -n "$need" ] || { echo "need-presets.sh: CMakePresets.json names no cmakeMinimumRequired" >&2; exit 2; }
have=""
codename=$(sh "$here/debian-release.sh" native 2>/dev/null || true)
if [ -n "$codename" ] && [ "$(sh "$here/debian-release.sh" served "$codename" 2>/dev/null)" = package ]; then
  have="Debian $(sh "$here/debian-release.sh" version "$codename") ships CMake $(sh "$here/debian-release.sh" cmake "$codename")"
elif command -v cmake >/dev/null 2>&1; then
  version=$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
  lowest=$(printf '%s\n%s\n' "$version" "$need" | sort -t. -k1,1n -k2,2n | head -n 1)
  [ "$lowest" = "$need" ] || have="this machine has CMake $version"
fi
[ -n "$have" ] || exit 0
echo "make: tovric's make targets need CMake $need or later (for CMakePresets.json), and $have." >&2
echo "Two ways remain (README.md): install the release's .deb (From the release's files)," >&2
echo "or use the plain CMake build, which needs CMake 3.18 (The plain CMake build)." >&2
exit 1
