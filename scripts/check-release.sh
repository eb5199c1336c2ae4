#!/bin/sh
# Checks the release artefacts as users and packagers meet them:
# - two runs of the release give the same bytes (SHA256SUMS compared);
# - each bundle archive holds tovric.lv2/ alone, for the architecture its
#   name gives, and matches SHA256SUMS;
# - each Debian package holds exactly the expected files and lintian
#   reports no error and no warning;
# - each package's files, extracted into a staging root, work: lilv finds
#   the plugin there and lv2apply processes a file (amd64), and the module
#   tests pass against its library (the other architectures under qemu, or
#   natively where the machine runs them);
# - the source tarball, unpacked on its own, builds and passes the tests,
#   and builds the plugin alone with no test dependency at all.
# Usage: check-release.sh BUILD_DIR (a native build with the tests on)
set -eu
build=$(cd "${1:-build}" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(tovric VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
uri=$(sed -n 's/^set(TOVRIC_URI "\(.*\)")$/\1/p' "$source/CMakeLists.txt")
work=$build/check-release
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

# Nothing but overridden tags, at every level down to pedantic. Root runs
# lintian here, as CI does; it only warns about that.
lintian_clean() { # DEB
  report=$(lintian --pedantic -I -E --show-overrides "$1" 2>&1 | grep -v 'running with root privileges' || true)
  echo "$report" | sed 's/^/  /'
  ! echo "$report" | grep -qE '^[EWIPX]: ' || fail "lintian: $1"
}

echo "== A tree with uncommitted changes is refused"
clone=$work/dirty-clone
git clone -q "$source" "$clone"
echo "not committed" >"$clone/scratch.txt"
if sh "$clone/scripts/release.sh" dist "$work/dirty-out" >"$work/dirty.log" 2>&1; then
  fail "release.sh made a release from a tree with changes"
fi
grep -q 'not committed' "$work/dirty.log" || fail "release.sh gave no reason: $(cat "$work/dirty.log")"
[ ! -e "$work/dirty-out/tovric-$version.tar.gz" ] || fail "a tarball was written all the same"
echo "refused: $(head -n 1 "$work/dirty.log")"
rm -rf "$clone"

echo "== Two release runs"
sh "$source/scripts/release.sh" all "$work/a" >/dev/null
sh "$source/scripts/release.sh" all "$work/b" >/dev/null
cmp "$work/a/SHA256SUMS" "$work/b/SHA256SUMS" || fail "the two runs differ"
cat "$work/a/SHA256SUMS"
out=$work/a
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"

# The pedal's files, as the bundle holds them.
modgui="icon-tovric.html
screenshot-tovric.png
stylesheet-tovric.css
thumbnail-tovric.png"

echo "== Bundle archives"
for arch in x86_64 aarch64 armhf riscv64 i686; do
  archive=$out/tovric-$version-linux-$arch.tar.gz
  listing=$(tar -tzf "$archive" | tr '\n' ' ')
  [ "$listing" = "tovric.lv2/ tovric.lv2/manifest.ttl tovric.lv2/modgui/ $(echo "$modgui" | sed 's|^|tovric.lv2/modgui/|' | tr '\n' ' ')tovric.lv2/modgui.ttl tovric.lv2/tovric.so tovric.lv2/tovric.ttl " ] ||
    fail "$archive holds: $listing"
  mkdir -p "$work/unpacked-$arch"
  tar -xzf "$archive" -C "$work/unpacked-$arch"
  echo "$arch: $(readelf -h "$work/unpacked-$arch/tovric.lv2/tovric.so" | sed -n 's/^ *Machine: *//p')"
done

echo "== Debian packages"
expected="./
./usr/
./usr/lib/
./usr/lib/lv2/
./usr/lib/lv2/tovric.lv2/
./usr/lib/lv2/tovric.lv2/manifest.ttl
./usr/lib/lv2/tovric.lv2/modgui/
$(echo "$modgui" | sed 's|^|./usr/lib/lv2/tovric.lv2/modgui/|')
./usr/lib/lv2/tovric.lv2/modgui.ttl
./usr/lib/lv2/tovric.lv2/tovric.so
./usr/lib/lv2/tovric.lv2/tovric.ttl
./usr/share/
./usr/share/doc/
./usr/share/doc/tovric-lv2/
./usr/share/doc/tovric-lv2/changelog.Debian.gz
./usr/share/doc/tovric-lv2/changelog.gz
./usr/share/doc/tovric-lv2/copyright
./usr/share/lintian/
./usr/share/lintian/overrides/
./usr/share/lintian/overrides/tovric-lv2"
for debarch in amd64 arm64 armhf riscv64 i386; do
  deb=$out/tovric-lv2_$version-1_$debarch.deb
  contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
  [ "$contents" = "$expected" ] || fail "$deb holds:
$contents"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$debarch" ] || fail "$deb: wrong Architecture"
  [ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "$deb: wrong Section"
  echo "$debarch: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version), Depends: $(dpkg-deb -f "$deb" Depends)"
  lintian_clean "$deb"
  root=$work/root-$debarch
  dpkg-deb -x "$deb" "$root"
done

echo "== The amd64 package's files in a host"
LV2_PATH=$work/root-amd64/usr/lib/lv2 lv2ls | grep -qx "$uri" ||
  fail "lv2ls does not find $uri in the amd64 package"
library=$work/root-amd64/usr/lib/lv2/tovric.lv2/tovric.so
TOVRIC_LV2_PATH=$work/root-amd64/usr/lib/lv2 "$build/tests/host_test" \
  --gtest_filter='Hosts/HostTest.ProcessesAFile/lv2apply' --gtest_brief=1 ||
  fail "lv2apply on the amd64 package"
for t in plugin_test fpenv_test; do
  TOVRIC_MODULE=$library "$build/tests/$t" --gtest_brief=1 || fail "$t on the amd64 package"
done

echo "== The other packages' libraries, under their own test builds"
for debarch in arm64 armhf riscv64 i386; do
  cross=$build-$debarch
  [ -x "$cross/tests/plugin_test" ] || fail "no $debarch test build: make tests-$debarch"
  library=$work/root-$debarch/usr/lib/lv2/tovric.lv2/tovric.so
  (cd "$cross" && TOVRIC_MODULE=$library ctest -R "^(PluginTest|FloatingPoint)" \
    --output-on-failure >"$work/$debarch.log" 2>&1) ||
    { cat "$work/$debarch.log"; fail "module tests on the $debarch package"; }
  echo "$debarch: $(tail -n 3 "$work/$debarch.log" | grep 'tests passed')"
done

echo "== The Debian source in the tarball"
# debian/changelog names this version; dpkg-buildpackage builds the package
# from the unpacked tarball with the shipped debian/, and again with a
# packager's plain `dh $@`: each holds what the release's package holds,
# gets its dependency from dpkg-shlibdeps and a -dbgsym package, and is
# lintian-clean.
tar -xzf "$out/tovric-$version.tar.gz" -C "$work"
[ "$(dpkg-parsechangelog -l "$work/tovric-$version/debian/changelog" -S Version)" = "$version-1" ] ||
  fail "debian/changelog is not at $version-1"
release_files=$(dpkg-deb -c "$out/tovric-lv2_$version-1_amd64.deb" | awk '{ print $6 }')
for rules in shipped plain; do
  dsc=$work/dpkg-$rules
  mkdir -p "$dsc"
  cp -R "$work/tovric-$version" "$dsc/"
  [ $rules = plain ] && printf '#!/usr/bin/make -f\n%%:\n\tdh $@\n' >"$dsc/tovric-$version/debian/rules"
  (cd "$dsc/tovric-$version" && dpkg-buildpackage -b -us -uc >"$dsc/build.log" 2>&1) ||
    { tail -30 "$dsc/build.log"; fail "dpkg-buildpackage, $rules debian/rules"; }
  deb=$dsc/tovric-lv2_$version-1_amd64.deb
  [ -f "$dsc/tovric-lv2-dbgsym_$version-1_amd64.deb" ] || fail "no -dbgsym package ($rules rules)"
  files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
  # A plain dh installs no upstream changelog: NEWS is not a name it knows.
  want=$release_files
  [ $rules = plain ] && want=$(echo "$release_files" | grep -v '/changelog\.gz$')
  [ "$files" = "$want" ] || fail "dpkg-buildpackage ($rules rules) made:
$files"
  echo "$rules debian/rules: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends), and $(cd "$dsc" && ls ./*dbgsym*.deb | sed 's|^\./||')"
  lintian_clean "$deb"
done

echo "== The source tarball on its own"
tree=$work/tovric-$version
[ ! -e "$tree/.git" ] || fail "the tarball holds .git"
cmake -S "$tree" -B "$tree/build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$tree/build" -j "$(nproc)" >/dev/null
(cd "$tree/build" && ctest -j "$(nproc)" >"$work/tarball-tests.log" 2>&1) ||
  { cat "$work/tarball-tests.log"; fail "the tarball's tests"; }
grep 'tests passed' "$work/tarball-tests.log"
# The plugin alone, with every test dependency made unfindable.
cmake -S "$tree" -B "$tree/plugin-only" -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  >"$work/plugin-only.log" 2>&1 || { cat "$work/plugin-only.log"; fail "configuring the plugin alone"; }
! grep -qiE '^(GTest|LILV|SNDFILE|benchmark)' "$tree/plugin-only/CMakeCache.txt" ||
  fail "the plugin-only build looked for a test dependency"
cmake --build "$tree/plugin-only" >/dev/null || fail "building the plugin alone"
[ -f "$tree/plugin-only/lv2/tovric.lv2/tovric.so" ] || fail "no bundle from the plugin-only build"
echo "plugin alone: built with GoogleTest, pkg-config, lilv and libsndfile out of reach"

echo "release checks: all passed"
