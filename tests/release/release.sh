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
#   tests, and builds the plugin alone with no test dependency at all;
# - windows_archives: each Windows zip holds tovric.lv2/ alone, with no
#   time but the release's and no extra field (where zip keeps its time
#   stamps), and its DLL holds the PE contract (tests/windows/windows_pe.sh:
#   no time stamp in it either); lilv resolves the plugin's binary to it;
# - windows_installers: each installer, in a fresh Wine prefix of the build
#   folder, installs silently (/S) the zip's bundle and nothing else into
#   Common Files\LV2 and registers its uninstaller; the plugin works there
#   under the Windows harness; the registered uninstaller, run silently,
#   leaves no file, folder or registry key behind;
# - windows_guide: the README's Windows blocks (install-windows,
#   uninstall-windows) run as written in a 64-bit Command Prompt under Wine,
#   in the release folder, install the zip's bundle and remove it again;
# - windows_judged: those checks fail on wrong artefacts (a zip with a time
#   stamp, with a file too many; a DLL with a time stamp; an installer that
#   leaves a file, one that leaves its registry key), naming the fault.
# Usage: release.sh BUILD_DIR PART (BUILD_DIR: a native build with
# the tests on)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:-build}"
part=${2:?usage: release.sh BUILD_DIR PART}
version=$TOVRIC_VERSION uri=$TOVRIC_URI
package=$(package_name)
native=$(processor native)
work=$build/check-release
out=$work/a
mkdir -p "$work"
fail() { printf "FAIL: %s\n" "$*"; exit 1; }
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

# The Windows checks, each on one artefact, so that windows_judged can feed
# them wrong ones. Each fails (exits) naming what is wrong.
windows_listing() { bundle_listing tovric.lv2 | sed 's/\.so$/.dll/'; }
# The entries of a zip: name, time and the length of the extra fields, one
# a line.
zip_entries() { # ZIP
  python3 -c '
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(i.filename, "%04d-%02d-%02dT%02d:%02d:%02d" % i.date_time, len(i.extra))' "$1"
}
check_windows_zip() { # ZIP NAME UNPACKED
  zip=$1 name=$2 unpacked=$3
  entries=$(zip_entries "$zip") || fail "$zip: not a zip"
  same_files "$zip" "$(windows_listing)" "$(echo "$entries" | cut -d' ' -f1 | LC_ALL=C sort)"
  epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct)}
  when=$(python3 -c 'import sys, time; print(time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(max(int(sys.argv[1]), 315532800) // 2 * 2)))' "$epoch")
  other=$(echo "$entries" | awk -v when="$when" '$2 != when { print $1 " (" $2 ")" }')
  [ -z "$other" ] || fail "$zip: entries of another time than the release's $when: $other"
  extra=$(echo "$entries" | awk '$3 != 0 { print $1 }')
  [ -z "$extra" ] || fail "$zip: extra fields (a time stamp, an owner) in: $extra"
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked"
  dll=$unpacked/tovric.lv2/tovric.dll
  sh "$source/tests/windows/windows_pe.sh" "$dll" "$(processor --windows triple "$name")-objdump" \
    "$(processor --windows pe "$name")" || fail "$zip: its DLL breaks the contract"
  binary=$(LV2_PATH=$unpacked lv2info "$uri" | sed -n 's/^[[:space:]]*Binary:[[:space:]]*//p')
  # lilv writes the path as a URI, escaped (an awkward folder's name
  # differs): the bundle's own part is what must match.
  case $binary in
  file://*/tovric.lv2/tovric.dll) ;;
  *) fail "$zip: lilv resolves the binary to '$binary', not tovric.lv2/tovric.dll" ;;
  esac
}

# Wine, in a prefix of its own, downloading nothing (no Mono, no Gecko),
# writing no menu entries (no winemenubuilder), and what it keeps in the
# XDG folders in the work folder, not in HOME. TMPDIR is taken from it:
# Debian 13's Wine 10.0 aborts at start whenever TMPDIR is set (wineserver
# too: "free(): invalid pointer"), so its server's folder is /tmp's, as
# for any user of Wine.
wine_home=$work/wine-home
in_prefix() { # PREFIX COMMAND...
  prefix=$1
  shift
  mkdir -p "$wine_home"
  env -u TMPDIR WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    WINEDEBUG=-all XDG_CACHE_HOME="$wine_home/cache" XDG_CONFIG_HOME="$wine_home/config" \
    XDG_DATA_HOME="$wine_home/data" "$@"
}
# The prefix's wineserver stopped, and the prefix removed: the server
# writes the registry as it ends.
remove_prefix() { # PREFIX
  in_prefix "$1" wineserver -k 2>/dev/null || true
  in_prefix "$1" wineserver -w 2>/dev/null || true
  rm -rf "$1"
}
# What an install may leave: every file and folder of the prefix's drive
# but the temporary folders, and the uninstall key.
prefix_state() { # PREFIX
  (cd "$1/drive_c" && find . | LC_ALL=C sort)
}
# The Windows harness (tests/windows/windows_wine.sh) of the test build of NAME,
# on the DLL, in the prefix the DLL is installed in.
windows_harness() { # DLL NAME PREFIX
  [ -f "$build-$2/tovric-build.env" ] || fail "no $2 test build: make check-windows, or the release suite's cross_build_$2"
  env -u TMPDIR WINEPREFIX="$3" sh "$source/tests/windows/windows_wine.sh" "$build-$2" harness "$1" >"$3.harness.log" 2>&1 ||
    { cat "$3.harness.log"; fail "the Windows harness on the installed $1"; }
  echo "harness on the installed DLL: $(grep -c '^pass: ' "$3.harness.log") cases passed"
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tovric'
check_windows_installer() { # EXE NAME UNPACKED PREFIX
  exe=$1 name=$2 unpacked=$3 prefix=$4
  case $(processor --windows cmake "$name") in
  x86_64) files='Program Files' view=64 ;;
  *) files='Program Files (x86)' view=32 ;;
  esac
  lv2="$prefix/drive_c/$files/Common Files/LV2"
  if [ ! -d "$prefix" ]; then
    in_prefix "$prefix" wineboot -i >"$prefix.log" 2>&1 || { cat "$prefix.log"; fail "wineboot made no prefix"; }
  fi
  prefix_state "$prefix" >"$prefix.before"
  ! in_prefix "$prefix" wine reg query "$uninstall_key" /reg:$view >/dev/null 2>&1 ||
    fail "the prefix has an uninstall key before the install"
  in_prefix "$prefix" wine "$exe" /S || fail "$exe /S failed"
  in_prefix "$prefix" wineserver -w
  [ -d "$lv2/tovric.lv2" ] || fail "$exe installed no $files\\Common Files\\LV2\\tovric.lv2"
  diff -r "$unpacked/tovric.lv2" "$lv2/tovric.lv2" || fail "$exe installed another bundle than the zip's"
  prefix_state "$prefix" >"$prefix.installed"
  added=$(diff "$prefix.before" "$prefix.installed" | sed -n 's/^> //p')
  beyond=$(echo "$added" | grep -v "^\./$files/Common Files/LV2\(/tovric\.lv2\(/.*\)\?\)\?\$" |
    grep -v "^\./$files/Tovric\(/uninstall\.exe\)\?\$" || true)
  [ -z "$beyond" ] || fail "$exe put files elsewhere: $(echo "$beyond" | tr "\n" " ")"
  key=$(in_prefix "$prefix" wine reg query "$uninstall_key" /reg:$view | tr -d '\r') ||
    fail "$exe registered no uninstaller ($uninstall_key)"
  quiet=$(echo "$key" | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
  echo "$key" | grep -q "DisplayVersion *REG_SZ *$version\$" || fail "the uninstall key names another version: $key"
  # The name Windows lists it by, as the README gives it.
  echo "$key" | grep -q "DisplayName *REG_SZ *Tovric $version (LV2 plugin)\$" ||
    fail "Windows lists it by another name than the README's: $key"
  uninstaller=$(echo "$quiet" | sed -n 's/^"\(.*\)" \/S$/\1/p')
  [ -n "$uninstaller" ] || fail "no silent uninstaller in the uninstall key: $key"
  windows_harness "$lv2/tovric.lv2/tovric.dll" "$name" "$prefix"
  in_prefix "$prefix" wine "$uninstaller" /S || fail "$uninstaller /S failed"
  in_prefix "$prefix" wineserver -w
  # The uninstaller runs from a copy in the temporary folder, which it
  # marks to be deleted at the next start of Windows: start it again.
  in_prefix "$prefix" wineboot -r
  in_prefix "$prefix" wineserver -w
  prefix_state "$prefix" >"$prefix.after"
  # Wine's restart deletes the copy but leaves its empty folder (in Temp,
  # or AppData\Local\Temp as Wine 10 has it).
  left=$(diff "$prefix.before" "$prefix.after" | sed -n 's/^> //p' |
    grep -v '^\./users/[^/]*/\(AppData/Local/\)\?Temp/~nsu[0-9]*\.tmp$' || true)
  [ -z "$left" ] || fail "the uninstaller left behind: $(echo "$left" | tr "\n" " ")"
  gone=$(diff "$prefix.before" "$prefix.after" | sed -n 's/^< //p')
  [ -z "$gone" ] || fail "the install and uninstall removed files that were there before: $(echo "$gone" | tr "\n" " ")"
  ! in_prefix "$prefix" wine reg query "$uninstall_key" /reg:$view >/dev/null 2>&1 ||
    fail "the uninstaller left its key, $uninstall_key"
  echo "$(basename "$exe"): installed $(echo "$added" | wc -l) files and folders, and removed them and its key"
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
windows_archives)
echo "== Windows archives"
for name in $(processor --windows list); do
  check_windows_zip "$out/tovric-$version-$name.zip" "$name" "$work/unzipped-$name"
  echo "$name: $(windows_listing | grep -vc '/$') files, one time, no extra field; $(basename "$binary")"
done

  ;;
windows_installers)
echo "== Windows installers, in Wine"
for name in $(processor --windows list); do
  unpacked=$work/installed-zip-$name
  check_windows_zip "$out/tovric-$version-$name.zip" "$name" "$unpacked"
  remove_prefix "$work/wine-$name"
  check_windows_installer "$out/tovric-$version-$name-setup.exe" "$name" "$unpacked" "$work/wine-$name"
  remove_prefix "$work/wine-$name"
done

  ;;
windows_guide)
echo "== The README's Windows commands, as written, in a Command Prompt under Wine"
name=windows-x86_64
prefix=$work/wine-guide
remove_prefix "$prefix"
rm -rf "$prefix".*
# A 64-bit Command Prompt, as a 64-bit Windows opens it: Debian's wine
# starts the 32-bit one, whose %ProgramFiles% is the x86 folder.
wine64=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || echo wine)
check_windows_zip "$out/tovric-$version-$name.zip" "$name" "$work/guide-zip"
lv2="$prefix/drive_c/Program Files/Common Files/LV2"
for block in install-windows uninstall-windows; do
  sh "$source/tests/support/doc_block.sh" $block | sed 's/$/\r/' >"$work/$block.bat"
done
in_prefix "$prefix" wineboot -i >"$prefix.log" 2>&1 || { cat "$prefix.log"; fail "wineboot made no prefix"; }
(cd "$out" && in_prefix "$prefix" "$wine64" cmd /c "$(in_prefix "$prefix" winepath -w "$work/install-windows.bat")") ||
  fail "the README's install-windows block failed"
in_prefix "$prefix" wineserver -w
diff -r "$work/guide-zip/tovric.lv2" "$lv2/tovric.lv2" ||
  fail "the README's install-windows block installed no bundle, or another than the zip's"
printf '%s\n' 'install-windows: the bundle is in C:\Program Files\Common Files\LV2\tovric.lv2'
(cd "$out" && in_prefix "$prefix" "$wine64" cmd /c "$(in_prefix "$prefix" winepath -w "$work/uninstall-windows.bat")") ||
  fail "the README's uninstall-windows block failed"
in_prefix "$prefix" wineserver -w
[ ! -e "$lv2" ] || fail "the README's uninstall-windows block left $(cd "$lv2" && find . | tr '\n' ' ')"
! in_prefix "$prefix" wine reg query "$uninstall_key" /reg:64 >/dev/null 2>&1 ||
  fail "the README's uninstall-windows block left the uninstall key"
echo "uninstall-windows: the bundle, its folder and the uninstall key are gone"
remove_prefix "$prefix"

  ;;
windows_judged)
echo "== The Windows checks, on wrong artefacts"
name=$(processor --windows list | head -n 1)
zip=$out/tovric-$version-$name.zip
cases=$work/windows-judged
rm -rf "$cases"
mkdir -p "$cases"
# A copy of the release's zip, changed by a few lines of Python: MODE
# "stamp" gives one entry an extended time stamp (as zip writes one
# without -X), "extra" adds a file, "pe" stamps the DLL's PE header.
doctor() { # MODE OUT
  python3 -c '
import struct, sys, zipfile
mode, src, dst = sys.argv[1:]
with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, "w") as b:
    for i in a.infolist():
        data = a.read(i)
        if mode == "stamp" and i.filename.endswith(".ttl"):
            i.extra = b"UT\x05\x00\x01" + struct.pack("<I", 1700000000)
        if mode == "pe" and i.filename.endswith(".dll"):
            pe = struct.unpack_from("<I", data, 0x3c)[0]
            data = data[:pe + 8] + struct.pack("<I", 1700000000) + data[pe + 12:]
        b.writestr(i, data)
    if mode == "extra":
        b.writestr(zipfile.ZipInfo("tovric.lv2/notes.txt", a.infolist()[0].date_time), b"left over\n")
' "$1" "$zip" "$2"
}
# CASE must fail, saying WORDS.
judged() { # CASE WORDS COMMAND...
  what=$1 words=$2
  shift 2
  if ("$@") >"$cases/$what.log" 2>&1; then
    cat "$cases/$what.log"
    fail "the check passed $what"
  fi
  grep -q "$words" "$cases/$what.log" || { cat "$cases/$what.log"; fail "$what failed without saying '$words'"; }
  printf '%s: failed, saying: %s\n' "$what" "$(grep -m 1 "$words" "$cases/$what.log")"
}
for mode in stamp extra pe; do doctor $mode "$cases/$mode.zip"; done
judged "a zip with a time stamp" "extra fields (a time stamp" check_windows_zip "$cases/stamp.zip" "$name" "$cases/u-stamp"
judged "a zip with a file too many" "notes.txt" check_windows_zip "$cases/extra.zip" "$name" "$cases/u-extra"
judged "a DLL with a time stamp" "time stamp" check_windows_zip "$cases/pe.zip" "$name" "$cases/u-pe"
# Installers built from the release's bundle by the release's script,
# changed: an uninstaller that forgets a file, one that forgets its key.
unpacked=$cases/bundle
check_windows_zip "$zip" "$name" "$unpacked"
for fault in file key; do
  nsis=$cases/nsis-$fault
  mkdir -p "$nsis"
  cp -R "$unpacked/tovric.lv2" "$nsis/"
  (cd "$nsis" && sh "$source/installer/lists.sh" tovric.lv2 files.nsh unfiles.nsh)
  case $fault in
  file) sed -i '/tovric\.ttl"$/d' "$nsis/unfiles.nsh"
    cp "$source/installer/tovric.nsi" "$nsis/" ;;
  key) sed '/DeleteRegKey/d' "$source/installer/tovric.nsi" >"$nsis/tovric.nsi" ;;
  esac
  (cd "$nsis" && sh "$source/installer/makensis.sh" "$name" "$version" tovric-setup.exe) ||
    fail "makensis: the $fault case"
done
# Each in a fresh prefix: a copy of one made for them.
in_prefix "$cases/wine" wineboot -i >"$cases/wine.log" 2>&1 || { cat "$cases/wine.log"; fail "wineboot made no prefix"; }
in_prefix "$cases/wine" wineserver -k 2>/dev/null || true
in_prefix "$cases/wine" wineserver -w
cp -a "$cases/wine" "$cases/wine-file"
mv "$cases/wine" "$cases/wine-key"
judged "an installer that leaves a file" "left behind: .*tovric\.ttl" \
  check_windows_installer "$cases/nsis-file/tovric-setup.exe" "$name" "$unpacked" "$cases/wine-file"
judged "an installer that leaves its key" "left its key" \
  check_windows_installer "$cases/nsis-key/tovric-setup.exe" "$name" "$unpacked" "$cases/wine-key"
remove_prefix "$cases/wine-file"
remove_prefix "$cases/wine-key"

  ;;
*) die "no part '$part'" ;;
esac
echo "release $part: passed"
