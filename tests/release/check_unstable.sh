#!/bin/sh
# The Debian source in Debian unstable, where an upload is built: a fresh
# root of the release table's unstable row (early, with no version), made
# with mmdebstrap's buildd variant, gets the source's Build-Depends alone
# (apt-get build-dep), builds the source and binary packages from the
# release's .dsc with the module tests, and unstable's lintian finds no
# error and no warning on the .dsc and .changes. Unstable moves under
# everyone, so CI tells a failure here rather than stopping on it.
# Work and the root go to BUILD_DIR/check-unstable. Needs root, network
# access to the Debian archive, mmdebstrap and dpkg-dev (install-deps.sh
# unstable).
# Usage: check_unstable.sh BUILD_DIR (a configured native build)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
codename=$(debian_release where version - | head -n 1)
[ "$codename" != "" ] && [ "$(debian_release served "$codename")" = early ] ||
  die "no row of unstable (served early, version -) in cmake/debian-releases.txt"
build_work "${1:?usage: check_unstable.sh BUILD_DIR}" check-unstable
mkdir -p "$work/dist"
version=$TOVRIC_VERSION arch=$(dpkg --print-architecture)
fail() { echo "FAIL: $*"; exit 1; }

echo "== The Debian source"
sh "$source/scripts/release.sh" dist "$work/dist" >/dev/null
(cd "$work/dist" && tar -xzf "tovric_$version.orig.tar.gz" &&
  tar -xzf "tovric-$version.tar.gz" "tovric-$version/debian" &&
  dpkg-source -b "tovric-$version") >"$work/source.log" 2>&1 ||
  { cat "$work/source.log"; fail "dpkg-source -b"; }
dsc=tovric_$version-1.dsc
echo "$dsc: $(sed -n 's/^Build-Depends: //p' "$work/dist/$dsc")"

echo "== A fresh buildd root of Debian $codename"
root=$work/root
# Unstable's Release file is valid for days only; a machine whose clock is
# ahead of the archive's would be refused it.
mmdebstrap --quiet --variant=buildd --aptopt='Acquire::Check-Valid-Until "false"' \
  "$codename" "$root" "$(sh "$source/scripts/debian-root.sh" mirror "$codename")" \
  >"$work/root.log" 2>&1 || { tail -20 "$work/root.log"; fail "making the root"; }
mkdir -p "$root/root/src"
(cd "$work/dist" && cp "$dsc" "tovric_$version-1.debian.tar.xz" "tovric_$version.orig.tar.gz" "$root/root/src/")
sh "$source/scripts/debian-root.sh" run "$root" sh -ec "
  export DEBIAN_FRONTEND=noninteractive
  cd /root/src
  dpkg-source -x $dsc >/dev/null
  cd tovric-$version
  apt-get update -qq
  apt-get build-dep -y -qq ./ >../build-dep.log 2>&1
  dpkg-buildpackage -us -uc >../build.log 2>&1
  apt-get install -y -qq lintian >../lintian-install.log 2>&1
  cd ..
  lintian --version >lintian-version.txt
  lintian -I -E --pedantic $dsc tovric_${version}-1_$arch.changes >lintian.txt 2>&1 || true
" >"$work/unstable.log" 2>&1 || true
out=$root/root/src
cp "$out"/*.log "$out"/*.txt "$work/" 2>/dev/null || true
[ -f "$out/tovric_$version-1_$arch.changes" ] ||
  { tail -40 "$work/unstable.log" "$work/build-dep.log" "$work/build.log" 2>/dev/null; fail "the package did not build in $codename"; }
tests=$(grep -E '^[0-9]+% tests passed' "$work/build.log" || true)
echo "$tests" | grep -q '^100% tests passed, 0 tests failed out of [1-9]' ||
  fail "the module tests did not pass in the $codename build: $tests"
echo "built $(cd "$out" && ls ./*.dsc ./*.deb | sed 's|^\./||' | tr '\n' ' '); $tests"

echo "== $codename's $(cat "$work/lintian-version.txt") on the .dsc and .changes"
[ -s "$work/lintian-version.txt" ] || fail "lintian did not run"
grep -v 'running with root privileges' "$work/lintian.txt" | sed 's/^/  /'

faults=$(grep -E '^[EW]: ' "$work/lintian.txt" || true)
[ -z "$faults" ] || fail "lintian in $codename:
$faults"
rm -rf "$root"
echo "$codename: built, tested, no lintian error or warning"
