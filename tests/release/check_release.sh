#!/bin/sh
# Checks the release artefacts as users and packagers meet them. PART:
# - artefacts: two runs of the release, into BUILD_DIR/check-release/a and
#   b (the fixture of the other parts);
# - refuses_changes: a tree with uncommitted changes makes no release;
# - reproducible: the two runs give the same bytes (SHA256SUMS compared),
#   and SHA256SUMS lists every other file of the release folder, which
#   holds nothing else; the archives' members are in name order and owned
#   by 0/0, as on any machine;
# - archives: each bundle archive holds tovric.lv2/ alone, for the
#   processor its name gives;
# - packages: each Debian package holds exactly the expected files and
#   lintian reports no error and no warning; its files, extracted into a
#   staging root, work: lilv finds the plugin and lv2apply processes a file
#   (the build machine's), and the module tests pass against each library
#   (the others under their own test builds, BUILD_DIR-NAME);
# - debian_source: the orig tarball is the release tarball but debian/;
#   dpkg-buildpackage builds the source and binary packages from it and the
#   shipped debian/, the binary package with a packager's plain `dh $@` and
#   with nocheck, and debian/rules runs directly; the module tests run in
#   each build but nocheck's; lintian finds no error or warning in the
#   source package, and blhc none in the build log;
# - tarball: the source tarball, unpacked on its own, builds and passes the
#   tests, and builds the plugin alone with no test dependency at all.
# Usage: check_release.sh BUILD_DIR PART (BUILD_DIR: a native build with
# the tests on)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:-build}"
part=${2:?usage: check_release.sh BUILD_DIR PART}
version=$TOVRIC_VERSION uri=$TOVRIC_URI
package=$(package_name)
native=$(processor native)
work=$build/check-release
out=$work/a
mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }
# Fails, naming every file missing and every file too many, where a listing
# is not the expected one.
same_files() { # WHAT EXPECTED GOT
  sh "$source/tests/support/same_lines.sh" "$@" || fail "$1 is not as expected"
}
# The bundle's files as a package or archive lists them: PREFIX/ and every
# folder and file below it.
bundle_listing() { # PREFIX
  { echo "$1/"
    for f in $TOVRIC_BUNDLE_FILES; do
      d=$(dirname "$f")
      [ "$d" = . ] || echo "$1/$d/"
      echo "$1/$f"
    done
  } | LC_ALL=C sort -u
}

# Nothing but overridden tags, at every level down to pedantic. Root runs
# lintian here, as CI does; it only warns about that.
# lintian leaves files in its temporary folder: each run gets one of its
# own (the parts run at once), removed after it.
lintian_clean() { # DEB
  lintian_tmp=$(mktemp -d "$work/lintian.XXXXXX")
  report=$(TMPDIR=$lintian_tmp lintian --pedantic -I -E --show-overrides "$1" 2>&1 |
    grep -v 'running with root privileges' || true)
  rm -rf "$lintian_tmp"
  echo "$report" | sed 's/^/  /'
  ! echo "$report" | grep -qE '^[EWIPX]: ' || fail "lintian: $1"
}

case $part in
artefacts)
  rm -rf "$work/a" "$work/b"
  sh "$source/scripts/release.sh" all "$work/a" >/dev/null
  sh "$source/scripts/release.sh" all "$work/b" >/dev/null
  cat "$work/a/SHA256SUMS"
  ;;
refuses_changes)
echo "== A tree with uncommitted changes is refused"
clone=$work/dirty-clone
rm -rf "$clone" "$work/dirty-out"
git clone -q "$source" "$clone"
echo "not committed" >"$clone/scratch.txt"
if sh "$clone/scripts/release.sh" dist "$work/dirty-out" >"$work/dirty.log" 2>&1; then
  fail "release.sh made a release from a tree with changes"
fi
grep -q 'not committed' "$work/dirty.log" || fail "release.sh gave no reason: $(cat "$work/dirty.log")"
[ ! -e "$work/dirty-out/tovric-$version.tar.gz" ] || fail "a tarball was written all the same"
echo "refused: $(head -n 1 "$work/dirty.log")"
rm -rf "$clone"

  ;;
reproducible)
  cmp "$work/a/SHA256SUMS" "$work/b/SHA256SUMS" || fail "the two runs differ"
  (cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
  listed=$(sed 's/^[0-9a-f]*  //' "$out/SHA256SUMS" | LC_ALL=C sort)
  present=$(cd "$out" && find . -mindepth 1 -maxdepth 1 ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
  [ "$listed" = "$present" ] || fail "SHA256SUMS lists:
$listed
but the release folder holds:
$present"
  others=$(find "$out" -mindepth 1 ! -type f)
  [ -z "$others" ] || fail "the release folder holds more than files: $others"
  # What makes the archives' bytes repeat on another machine, which two
  # runs on this one cannot tell: each folder's members in name order, not
  # in the order its folder on disk lists them, and owned by 0/0, not by
  # whoever ran the release.
  for archive in "$out"/tovric-"$version"-linux-*.tar.gz "$out/tovric-$version-mod-pedalboard.tar.gz"; do
    tar --numeric-owner -tvzf "$archive" | LC_ALL=C awk -v archive="${archive##*/}" '
      $2 != "0/0" { print archive ": " $NF " is owned by " $2; bad = 1 }
      { path = $NF; sub(/\/$/, "", path); parent = path; name = path
        if (sub(/\/[^\/]*$/, "", parent)) sub(/.*\//, "", name); else parent = ""
        if ((parent in last) && name <= last[parent]) {
          print archive ": " path " comes after " parent "/" last[parent]; bad = 1 }
        last[parent] = name }
      END { exit bad }' || fail "the archives above are not in name order, owned by 0/0"
  done
  echo "archives: members in name order, owned by 0/0"
  cat "$out/SHA256SUMS"
  ;;
archives)
echo "== Bundle archives"
for name in $(processor list); do
  arch=$(processor archive "$name")
  archive=$out/tovric-$version-linux-$arch.tar.gz
  listing=$(tar -tzf "$archive" | LC_ALL=C sort)
  same_files "$archive" "$(bundle_listing tovric.lv2)" "$listing"
  rm -rf "$work/unpacked-$arch"
  mkdir -p "$work/unpacked-$arch"
  tar -xzf "$archive" -C "$work/unpacked-$arch"
  library=$work/unpacked-$arch/tovric.lv2/tovric.so
  processor matches "$name" "$library" || fail "$archive holds a library for another processor"
  echo "$arch: $(readelf -h "$library" | sed -n 's/^ *Machine: *//p')"
done
# The pedalboards' archive: their folders as the source tarball has them.
pedalboards=$out/tovric-$version-mod-pedalboard.tar.gz
listing=$(tar -tzf "$pedalboards" | LC_ALL=C sort)
want=$(tar -tzf "$out/tovric-$version.tar.gz" | sed -n "s|^tovric-$version/docs/mod/\(.*\.pedalboard/.*\)|\1|p" |
  LC_ALL=C sort)
[ -n "$want" ] || fail "the source tarball holds no docs/mod/*.pedalboard/"
same_files "$pedalboards" "$want" "$listing"
echo "pedalboards: $(echo "$listing" | grep -c '/$') folder(s), $(echo "$listing" | grep -vc '/$') files"

  ;;
packages)

echo "== Debian packages"
expected="./
./usr/
./usr/lib/
./usr/lib/lv2/
$(bundle_listing ./usr/lib/lv2/tovric.lv2)
./usr/share/
./usr/share/doc/
./usr/share/doc/$package/
./usr/share/doc/$package/changelog.Debian.gz
./usr/share/doc/$package/changelog.gz
./usr/share/doc/$package/copyright
./usr/share/doc/$package/examples/
./usr/share/doc/$package/examples/tovric-filter-chain.conf
./usr/share/doc/$package/examples/Tovric_probability_knob.pedalboard/
./usr/share/doc/$package/examples/Tovric_probability_knob.pedalboard/Tovric_probability_knob.ttl
./usr/share/doc/$package/examples/Tovric_probability_knob.pedalboard/manifest.ttl
./usr/share/lintian/
./usr/share/lintian/overrides/
./usr/share/lintian/overrides/$package"
for debarch in $(processor list); do
  deb=$out/${package}_$version-1_$debarch.deb
  contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | LC_ALL=C sort)
  same_files "$deb" "$expected" "$contents"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$debarch" ] || fail "$deb: wrong Architecture"
  [ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "$deb: wrong Section"
  echo "$debarch: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version), Depends: $(dpkg-deb -f "$deb" Depends)"
  lintian_clean "$deb"
  root=$work/root-$debarch
  rm -rf "$root"
  dpkg-deb -x "$deb" "$root"
done

echo "== The $native package's files in a host"
LV2_PATH=$work/root-$native/usr/lib/lv2 lv2ls | grep -qx "$uri" ||
  fail "lv2ls does not find $uri in the $native package"
library=$work/root-$native/usr/lib/lv2/tovric.lv2/tovric.so
TOVRIC_LV2_PATH=$work/root-$native/usr/lib/lv2 "$TOVRIC_TESTS_DIR/host_test" \
  --gtest_filter='Hosts/HostTest.ProcessesAFile/lv2apply' --gtest_brief=1 ||
  fail "lv2apply on the $native package"
for t in plugin_test fpenv_test; do
  TOVRIC_MODULE=$library "$TOVRIC_TESTS_DIR/$t" --gtest_brief=1 || fail "$t on the $native package"
done

echo "== The other packages' libraries, under their own test builds"
for debarch in $(processor cross); do
  cross=$build-$debarch
  [ -x "$cross/tests/plugin_test" ] || fail "no $debarch test build: make check-$debarch"
  library=$work/root-$debarch/usr/lib/lv2/tovric.lv2/tovric.so
  (cd "$cross" && TOVRIC_MODULE=$library ctest -R "^(PluginTest|FloatingPoint)" \
    --output-on-failure >"$work/$debarch.log" 2>&1) ||
    { cat "$work/$debarch.log"; fail "module tests on the $debarch package"; }
  echo "$debarch: $(tail -n 3 "$work/$debarch.log" | grep 'tests passed')"
done

  ;;
debian_source)

echo "== The Debian source: the orig tarball and debian/"
# The orig tarball is the release tarball but debian/, from the same commit.
orig=$out/tovric_$version.orig.tar.gz
want=$(tar -tzf "$out/tovric-$version.tar.gz" | grep -v "^tovric-$version/debian/" | LC_ALL=C sort)
have=$(tar -tzf "$orig" | LC_ALL=C sort)
if [ -z "$have" ] || [ "$have" != "$want" ]; then
  echo "$want" >"$work/orig-want.txt"
  echo "$have" >"$work/orig-have.txt"
  fail "$orig is not the release tarball but debian/ (- missing, + extra):
$(diff "$work/orig-want.txt" "$work/orig-have.txt" | grep '^[<>]' | sed 's/^</-/; s/^>/+/')"
fi
echo "$(basename "$orig"): $(echo "$have" | grep -vc '/$') files, the release tarball's but debian/"
# debian/changelog names this version; dpkg-buildpackage builds the source
# and binary packages from the orig tarball and the shipped debian/ beside
# it (shipped), the binary package with a packager's plain `dh $@`
# (plain), and both without the tests (nocheck, plain-nocheck), and the
# shipped debian/rules
# runs on its own (direct), as packagers' tools run it. Each holds what the
# release's package holds, gets its dependency from dpkg-shlibdeps and a
# -dbgsym package, and is lintian-clean; all but nocheck run the module
# tests, and the nocheck builds do not even look for GoogleTest.
rm -rf "$work/debian-source"
mkdir -p "$work/debian-source"
tar -xzf "$out/tovric-$version.tar.gz" -C "$work/debian-source"
packaging=$work/debian-source/tovric-$version/debian
[ "$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)" = "$version-1" ] ||
  fail "debian/changelog is not at $version-1"
release_files=$(dpkg-deb -c "$out/${package}_$version-1_$native.deb" | awk '{ print $6 }')
as_root=""
[ "$(id -u)" -eq 0 ] || as_root=fakeroot
for rules in shipped plain nocheck plain-nocheck direct; do
  dsc=$work/dpkg-$rules
  tree=$dsc/tovric-$version
  rm -rf "$dsc"
  mkdir -p "$dsc"
  cp "$orig" "$dsc/"
  tar -xzf "$orig" -C "$dsc"
  cp -R "$packaging" "$tree/"
  case $rules in plain*) printf '#!/usr/bin/make -f\n%%:\n\tdh $@\n' >"$tree/debian/rules" ;; esac
  case $rules in
  shipped) (cd "$tree" && dpkg-buildpackage -us -uc) ;;
  plain) (cd "$tree" && dpkg-buildpackage -b -us -uc) ;;
  *nocheck) (cd "$tree" && DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck dpkg-buildpackage -b -us -uc) ;;
  # debian/rules binary wants root, or fakeroot as dpkg-buildpackage gives it.
  direct) (cd "$tree" && debian/rules clean && $as_root debian/rules binary) ;;
  esac >"$dsc/build.log" 2>&1 || { tail -30 "$dsc/build.log"; fail "building the package, $rules debian/rules"; }
  deb=$dsc/${package}_$version-1_$native.deb
  [ -f "$dsc/$package-dbgsym_$version-1_$native.deb" ] || fail "no -dbgsym package ($rules rules)"
  files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
  # A plain dh installs no upstream changelog: NEWS is not a name it knows.
  want=$release_files
  case $rules in plain*) want=$(echo "$release_files" | grep -v '/changelog\.gz$') ;; esac
  same_files "dpkg-buildpackage's package ($rules rules)" "$want" "$files"
  tests=$(grep -E '^[0-9]+% tests passed' "$dsc/build.log" || true)
  if [ "${rules#*nocheck}" != "$rules" ]; then
    [ -z "$tests" ] || fail "DEB_BUILD_OPTIONS=nocheck ran the tests: $tests"
    ! grep -qi gtest "$tree"/obj-*/CMakeCache.txt || fail "DEB_BUILD_OPTIONS=nocheck looked for GoogleTest"
    tests="no tests, GoogleTest not looked for"
  else
    echo "$tests" | grep -q '^100% tests passed, 0 tests failed out of [1-9]' ||
      fail "the module tests did not run in the package build ($rules rules)"
  fi
  echo "$rules debian/rules: $(basename "$deb"), Depends: $(dpkg-deb -f "$deb" Depends), and $(cd "$dsc" && ls ./*dbgsym*.deb | sed 's|^\./||'); $tests"
  lintian_clean "$deb"
done

echo "== The source package"
# The shipped build made the source package too: lintian on its .dsc and
# .changes (the latter with the binary packages) reports no error and no
# warning. A lintian older than the declared Standards-Version says so
# (newer-standards-version), which is no fault of the package. Its
# information and pedantic tags are shown.
dsc=$work/dpkg-shipped
for f in "tovric_$version-1.dsc" "tovric_$version-1.debian.tar.xz" "tovric_$version-1_$native.changes"; do
  [ -f "$dsc/$f" ] || fail "dpkg-buildpackage made no $f"
done
# In a temporary folder of its own, as lintian_clean runs it.
lintian_tmp=$(mktemp -d "$work/lintian.XXXXXX")
report=$(cd "$dsc" && TMPDIR=$lintian_tmp lintian -I -E --pedantic "tovric_$version-1.dsc" \
  "tovric_$version-1_$native.changes" 2>&1 | grep -v 'running with root privileges' || true)
rm -rf "$lintian_tmp"
echo "$report" | sed 's/^/  /'
faults=$(echo "$report" | grep -E '^[EW]: ' | grep -v ': newer-standards-version ' || true)
[ -z "$faults" ] || fail "lintian on the source package:
$faults"
echo "lintian $(lintian --version | sed 's/^Lintian v//'): no error, no warning on the .dsc and .changes"
# Debian's flags reach every compile and link line of the build log.
blhc "$dsc/build.log" || fail "blhc on the package build's log"
echo "blhc: clean"

  ;;
tarball)
echo "== The source tarball on its own"
rm -rf "$work/tarball"
mkdir -p "$work/tarball"
tar -xzf "$out/tovric-$version.tar.gz" -C "$work/tarball"
tree=$work/tarball/tovric-$version
[ ! -e "$tree/.git" ] || fail "the tarball holds .git"
(cd "$tree" && cmake --preset default && cmake --build --preset default -j "$(nproc)") >/dev/null
(cd "$tree" && ctest --preset default >"$work/tarball-tests.log" 2>&1) ||
  { cat "$work/tarball-tests.log"; fail "the tarball's tests"; }
grep 'tests passed' "$work/tarball-tests.log"
# The plugin alone, with every test dependency made unfindable.
cmake -S "$tree" -B "$tree/plugin-only" -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  >"$work/plugin-only.log" 2>&1 || { cat "$work/plugin-only.log"; fail "configuring the plugin alone"; }
! cmake -N -LA "$tree/plugin-only" 2>/dev/null | grep -qiE '^(GTest|LILV|SNDFILE|benchmark)' ||
  fail "the plugin-only build looked for a test dependency"
cmake --build "$tree/plugin-only" >/dev/null || fail "building the plugin alone"
[ -f "$tree/plugin-only/lv2/tovric.lv2/tovric.so" ] || fail "no bundle from the plugin-only build"
echo "plugin alone: built with GoogleTest, pkg-config, lilv and libsndfile out of reach"

  ;;
*) die "no part '$part'" ;;
esac
echo "release $part: passed"
