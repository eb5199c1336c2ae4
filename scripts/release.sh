#!/bin/sh
# Release artefacts, reproducible to the byte:
#   dist  OUT: OUT/tovric-VERSION.tar.gz, the tracked files of HEAD
#   all   OUT: that, plus for x86_64, aarch64, armhf, riscv64 and i686 a
#              bundle archive
#              tovric-VERSION-linux-ARCH.tar.gz holding tovric.lv2/ alone and
#              a Debian package tovric-lv2_VERSION-1_DEBARCH.deb, and
#              OUT/SHA256SUMS over all of them.
# Every binary is built from the unpacked tarball, so that the tarball and
# the binaries are one source; a tree with uncommitted changes is refused.
# Times come from SOURCE_DATE_EPOCH, or else from the last commit.
set -eu
what=${1:?usage: release.sh dist|all OUT}
out=${2:?usage: release.sh dist|all OUT}
source=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(tovric VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
package=tovric-lv2
revision=1
maintainer="Kuvet <plugins@kuvet.example>"
homepage=http://kuvet.example/
: "${SOURCE_DATE_EPOCH:=$(git -C "$source" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH
mkdir -p "$out"
out=$(cd "$out" && pwd)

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
}

# A reproducible tar.gz of DIR's entry NAME: sorted names, fixed times,
# owner 0, no name or time in the gzip header.
pack() { # DIR NAME ARCHIVE
  tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --format=gnu -C "$1" -cf - "$2" | gzip -n -9 >"$3"
}

# The ELF header must name the architecture the archive is named for.
check_elf() { # LIBRARY ARCH
  header=$(readelf -h "$1")
  case $2 in
  x86_64) want="ELF64 Advanced Micro Devices X86-64" ;;
  aarch64) want="ELF64 AArch64" ;;
  armhf) want="ELF32 ARM" ;;
  riscv64) want="ELF64 RISC-V" ;;
  i686) want="ELF32 Intel 80386" ;;
  esac
  got="$(echo "$header" | sed -n 's/^ *Class: *//p') $(echo "$header" | sed -n 's/^ *Machine: *//p')"
  [ "$got" = "$want" ] || { echo "release.sh: $1 is '$got', not $2" >&2; exit 1; }
  if [ "$2" = armhf ] && ! echo "$header" | grep -q "hard-float ABI"; then
    echo "release.sh: $1 is not built for the hard-float ABI" >&2; exit 1
  fi
  if [ "$2" = riscv64 ] && ! echo "$header" | grep -q "double-float ABI"; then
    echo "release.sh: $1 is not built for the double-float ABI" >&2; exit 1
  fi
}

# The lowest libc6 that has every versioned symbol the library imports.
libc_depends() { # LIBRARY
  v=$(readelf --dyn-syms -W "$1" | sed -n 's/.*UND [^@]*@GLIBC_\([0-9.]*\).*/\1/p' |
    sort -uV | tail -n 1)
  echo "libc6 (>= $v)"
}

bundle() { # ARCH DEBARCH TOOLCHAIN
  arch=$1 debarch=$2
  build=$out/build-$arch
  rm -rf "$build"
  # Debian's own flags for that architecture, hardening included.
  flags() { DEB_HOST_ARCH=$debarch DEB_BUILD_MAINT_OPTIONS=hardening=+all \
    dpkg-buildflags --get "$1" 2>/dev/null; }
  toolchain=""
  [ -n "$3" ] && toolchain="-DCMAKE_TOOLCHAIN_FILE=$tree/$3"
  # shellcheck disable=SC2086
  CXXFLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" LDFLAGS=$(flags LDFLAGS) \
    cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    $toolchain >/dev/null
  cmake --build "$build" --target tovric >/dev/null
  strip=${3:+$(basename "$3" .cmake)-}strip

  # The bundle, stripped as Debian strips shared objects.
  stage=$out/stage-$arch
  rm -rf "$stage"
  mkdir -p "$stage"
  cp -R "$build/lv2/tovric.lv2" "$stage/"
  "$strip" --strip-unneeded --remove-section=.comment --remove-section=.note \
    -o "$stage/tovric.lv2/tovric.so" "$build/lv2/tovric.lv2/tovric.so"
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage" -type f -exec chmod 0644 {} +
  check_elf "$stage/tovric.lv2/tovric.so" "$arch"
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  pack "$stage" tovric.lv2 "$out/tovric-$version-linux-$arch.tar.gz"
  echo "$out/tovric-$version-linux-$arch.tar.gz"

  deb "$stage/tovric.lv2" "$debarch"
}

deb() { # BUNDLE DEBARCH
  root=$out/deb-$2
  doc=$root/usr/share/doc/$package
  rm -rf "$root"
  mkdir -p "$root/DEBIAN" "$root/usr/lib/lv2" "$doc"
  cp -R "$1" "$root/usr/lib/lv2/"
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
Provides: lv2-plugin
Section: sound
Priority: optional
Homepage: $homepage
Description: random selector LV2 plugin
 Tovric is an LV2 audio plugin with two signal inputs, a probability input
 and one output. For every sample it passes the first input to the output
 with the chance that the probability input gives for that sample, and the
 second input otherwise. Every output sample is exactly one of the two
 input samples, bit for bit.
 .
 All four ports are audio-rate, so any host can drive the probability with
 a signal: an envelope, a low-frequency oscillator or another track.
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
  rm -rf "$out/source"
  mkdir -p "$out/source"
  tar -xzf "$out/tovric-$version.tar.gz" -C "$out/source"
  tree=$out/source/tovric-$version
  bundle x86_64 amd64 ""
  bundle aarch64 arm64 cmake/aarch64-linux-gnu.cmake
  bundle armhf armhf cmake/arm-linux-gnueabihf.cmake
  bundle riscv64 riscv64 cmake/riscv64-linux-gnu.cmake
  bundle i686 i386 cmake/i686-linux-gnu.cmake
  (cd "$out" && sha256sum -- *.tar.gz *.deb >SHA256SUMS)
  echo "$out/SHA256SUMS"
fi
