#!/bin/sh
# Release artefacts, reproducible to the byte:
#   dist  OUT: OUT/tovric-VERSION.tar.gz, the tracked files of HEAD, and
#              OUT/tovric_VERSION.orig.tar.gz, the same but debian/: the
#              upstream tarball of the Debian source, whose packaging
#              travels in its own debian.tar.xz
#   all   OUT: that, plus for every processor of cmake/processors.txt a
#              bundle archive tovric-VERSION-linux-ARCHIVE.tar.gz holding
#              tovric.lv2/ alone and a Debian package
#              PACKAGE_VERSION-1_DEBARCH.deb, the MOD pedalboards among
#              the package's examples as tovric-VERSION-mod-pedalboard.tar.gz,
#              for every Windows build of cmake/windows.txt (NAME:
#              windows-x86_64, ...) an archive tovric-VERSION-NAME.zip
#              holding tovric.lv2/ alone and an installer
#              tovric-VERSION-NAME-setup.exe (installer/tovric.nsi),
#              and OUT/SHA256SUMS over all of them.
# OUT then holds the release's files alone; the builds and staging folders
# are in OUT-work, removed once the release is made.
# Every binary is built from the unpacked tarball, so that the tarball and
# the binaries are one source; a tree with uncommitted changes is refused.
# The version is cmake/Version.cmake's, read without configuring a build:
# making the tarballs runs no compiler. Times come from SOURCE_DATE_EPOCH,
# or else from the last commit. The package's name, maintainer, homepage
# and description are debian/control's.
# Usage: release.sh dist|all OUT
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
what=${1:?usage: release.sh dist|all OUT}
out=${2:?usage: release.sh dist|all OUT}
require_command cmake cmake
[ "$what" != all ] || require_command makensis nsis
eval "$(cmake -P "$source/cmake/Version.cmake")"
version=${TOVRIC_VERSION:?cmake/Version.cmake gave no version}
package=$(package_name)
revision=1
maintainer=$(debian_control Maintainer)
homepage=$(debian_control Homepage)
: "${SOURCE_DATE_EPOCH:=$(git -C "$source" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$out-work

dist() {
  changes=$(git -C "$source" status --porcelain)
  if [ -n "$changes" ]; then
    echo "release.sh: the tree has changes that are not committed, so a release" >&2
    echo "would not match its own tarball. Commit or stash them first:" >&2
    echo "$changes" | sed 's/^/  /' >&2
    exit 1
  fi
  git -C "$source" archive --format=tar --prefix="tovric-$version/" HEAD |
    gzip -n -9 >"$out/tovric-$version.tar.gz"
  echo "$out/tovric-$version.tar.gz"
  git -C "$source" archive --format=tar --prefix="tovric-$version/" HEAD -- . ':(exclude)debian' |
    gzip -n -9 >"$out/tovric_$version.orig.tar.gz"
  echo "$out/tovric_$version.orig.tar.gz"
}

# A reproducible tar.gz of DIR's entries NAME...: sorted names, fixed
# times, owner 0, no name or time in the gzip header.
pack() { # ARCHIVE DIR NAME...
  archive=$1 dir=$2
  shift 2
  tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --format=gnu -C "$dir" -cf - "$@" | gzip -n -9 >"$archive"
}

# The lowest libc6 that has every versioned symbol the library imports.
libc_depends() { # LIBRARY
  v=$(readelf --dyn-syms -W "$1" | sed -n 's/.*UND [^@]*@GLIBC_\([0-9.]*\).*/\1/p' |
    sort -uV | tail -n 1)
  echo "libc6 (>= $v)"
}

bundle() { # NAME (of processors.txt)
  debarch=$1 arch=$(processor archive "$1")
  build=$work/build-$arch
  rm -rf "$build"
  # Debian's own flags for that architecture, hardening included.
  flags() { DEB_HOST_ARCH=$debarch DEB_BUILD_MAINT_OPTIONS=hardening=+all \
    dpkg-buildflags --get "$1" 2>/dev/null; }
  # The toolchain's path as one argument: the tree's path may hold spaces.
  set -- -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF
  [ "$debarch" = "$(processor native)" ] ||
    set -- "$@" -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/cross.cmake" -DTOVRIC_PROCESSOR="$debarch"
  CXXFLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" LDFLAGS=$(flags LDFLAGS) \
    cmake -S "$tree" -B "$build" "$@" >/dev/null
  cmake --build "$build" --target tovric >/dev/null
  strip=$(build_fact "$build" TOVRIC_STRIP)

  # The bundle, stripped as Debian strips shared objects.
  stage=$work/stage-$arch
  rm -rf "$stage"
  mkdir -p "$stage"
  cp -R "$build/lv2/tovric.lv2" "$stage/"
  "$strip" --strip-unneeded --remove-section=.comment --remove-section=.note \
    -o "$stage/tovric.lv2/tovric.so" "$build/lv2/tovric.lv2/tovric.so"
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage" -type f -exec chmod 0644 {} +
  # The ELF header must name the processor the archive is named for.
  processor matches "$debarch" "$stage/tovric.lv2/tovric.so"
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  pack "$out/tovric-$version-linux-$arch.tar.gz" "$stage" tovric.lv2
  echo "$out/tovric-$version-linux-$arch.tar.gz"

  deb "$stage/tovric.lv2" "$debarch"
}

# A reproducible zip of DIR's entries NAME... (folders and files, sorted):
# every time SOURCE_DATE_EPOCH's (in UTC; a zip holds no time before 1980),
# no extra fields, fixed modes.
zip_pack() { # ARCHIVE DIR NAME...
  python3 - "$@" <<'PY'
import os, sys, time, zipfile
archive, top, names = sys.argv[1], sys.argv[2], sys.argv[3:]
when = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
entries = []
for name in names:
    for folder, dirs, files in os.walk(os.path.join(top, name)):
        rel = os.path.relpath(folder, top)
        entries.append(rel + "/")
        entries += [os.path.join(rel, f) for f in files]
with zipfile.ZipFile(archive, "w") as out:
    for entry in sorted(entries):
        info = zipfile.ZipInfo(entry, when)
        info.create_system = 3
        if entry.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
            out.writestr(info, b"")
        else:
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(top, entry), "rb") as f:
                out.writestr(info, f.read(), compresslevel=9)
PY
}

# The Windows bundle of a row of cmake/windows.txt: the DLL built with
# mingw-w64, stripped with no time stamp in its PE header; its zip and
# its installer.
windows() { # NAME (of windows.txt)
  name=$1
  build=$work/build-$name
  rm -rf "$build"
  cmake -S "$tree" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/windows.cmake" \
    -DTOVRIC_WINDOWS="$name" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target tovric >/dev/null
  stage=$work/stage-$name
  rm -rf "$stage"
  mkdir -p "$stage"
  cp -R "$build/lv2/tovric.lv2" "$stage/"
  # strip writes SOURCE_DATE_EPOCH, or else the time, into the PE header:
  # 0, as the link leaves it, says no time at all.
  SOURCE_DATE_EPOCH=0 "$(build_fact "$build" TOVRIC_STRIP)" --strip-unneeded \
    -o "$stage/tovric.lv2/tovric.dll" "$build/lv2/tovric.lv2/tovric.dll"
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage" -type f -exec chmod 0644 {} +
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  zip_pack "$out/tovric-$version-$name.zip" "$stage" tovric.lv2
  echo "$out/tovric-$version-$name.zip"

  # makensis reads only names relative to its folder, the script's copy
  # among them: the tree's path may hold letters the locale cannot read.
  nsis=$work/nsis-$name
  rm -rf "$nsis"
  mkdir -p "$nsis"
  cp "$tree/installer/tovric.nsi" "$nsis/"
  (cd "$nsis" && ln -s "$stage/tovric.lv2" tovric.lv2 &&
    sh "$tree/installer/lists.sh" tovric.lv2 files.nsh unfiles.nsh &&
    sh "$tree/installer/makensis.sh" "$name" "$version" "tovric-$version-$name-setup.exe")
  mv "$nsis/tovric-$version-$name-setup.exe" "$out/"
  echo "$out/tovric-$version-$name-setup.exe"
}

deb() { # BUNDLE DEBARCH
  root=$work/deb-$2
  doc=$root/usr/share/doc/$package
  rm -rf "$root"
  mkdir -p "$root/DEBIAN" "$root/usr/lib/lv2" "$doc/examples"
  cp -R "$1" "$root/usr/lib/lv2/"
  # What debian/PACKAGE.examples names, as dh_installexamples installs it.
  for example in $(cat "$tree/debian/$package.examples"); do
    cp -R "$tree/$example" "$doc/examples/"
  done
  date=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
  { echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: tovric"
    echo "Upstream-Contact: $maintainer"
    echo "Source: $homepage"
    echo
    echo "Files: *"
    echo "Copyright: $(sed -n 's/^Copyright //p' "$tree/LICENSE")"
    echo "License: ISC"
    sed -n '3,$p' "$tree/LICENSE" | sed 's/^$/./; s/^/ /'
  } >"$doc/copyright"
  printf '%s (%s-%s) unstable; urgency=medium\n\n  * Release %s: see changelog.gz for what is new.\n\n -- %s  %s\n' \
    "$package" "$version" "$revision" "$version" "$maintainer" "$date" |
    gzip -n -9 >"$doc/changelog.Debian.gz"
  gzip -n -9 <"$tree/NEWS" >"$doc/changelog.gz"
  # The same overrides as debian/'s, each with its reason.
  mkdir -p "$root/usr/share/lintian/overrides"
  sed '/^#/! s/^/'"$package"': /' "$tree/debian/$package.lintian-overrides" \
    >"$root/usr/share/lintian/overrides/$package"
  size=$(du -k -s --apparent-size "$root/usr" | cut -f1)
  cat >"$root/DEBIAN/control" <<CONTROL
Package: $package
Version: $version-$revision
Architecture: $2
Maintainer: $maintainer
Installed-Size: $size
Depends: $(libc_depends "$root/usr/lib/lv2/tovric.lv2/tovric.so")
Provides: $(debian_control Provides)
Section: $(debian_control Section)
Priority: $(debian_control Priority)
Homepage: $homepage
$(sed -n '/^Description:/,$p' "$source/debian/control")
CONTROL
  (cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -exec chmod 0644 {} +
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  file=$out/${package}_$version-${revision}_$2.deb
  dpkg-deb --root-owner-group -Zxz --build "$root" "$file" >/dev/null
  echo "$file"
}

dist
if [ "$what" = all ]; then
  # The source the binaries are built from: the tarball, unpacked.
  rm -rf "$work"
  mkdir -p "$work/source"
  tar -xzf "$out/tovric-$version.tar.gz" -C "$work/source"
  tree=$work/source/tovric-$version
  for name in $(processor list); do bundle "$name"; done
  for name in $(processor --windows list); do windows "$name"; done
  # The pedalboards, as a folder to unpack into mod-ui's pedalboards folder.
  pedalboards=$(grep '\.pedalboard$' "$tree/debian/$package.examples")
  # shellcheck disable=SC2046 # the pedalboards' folder names are words
  pack "$out/tovric-$version-mod-pedalboard.tar.gz" "$tree/$(dirname "$(echo "$pedalboards" | head -n 1)")" \
    $(for p in $pedalboards; do basename "$p"; done)
  echo "$out/tovric-$version-mod-pedalboard.tar.gz"
  (cd "$out" && sha256sum -- *.tar.gz *.deb *.zip *.exe >SHA256SUMS)
  rm -rf "$work"
  echo "$out/SHA256SUMS"
fi
