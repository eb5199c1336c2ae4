#!/bin/sh
# The package's autopkgtest (debian/tests), as Debian's CI runs it, on
# fresh roots of this machine's Debian release:
# - the package built from the release's Debian source (the orig tarball
#   and debian/), with its module tests, passes under the chroot runner;
# - it passes under the null runner, run inside a root of its own (so
#   that this machine's /usr/lib/lv2 is left alone);
# - the same package with its library's draws all 0 (linked with a rand()
#   of its own, stuck_rand.cpp) fails: autopkgtest's exit 4, with the
#   selection's judgement failing at probabilities 0 and 0.5.
# Work and roots go to BUILD_DIR/check-autopkgtest. Needs root, network
# access to the Debian archive, autopkgtest, mmdebstrap and what
# dpkg-buildpackage needs (install-deps.sh autopkgtest).
# Usage: check_autopkgtest.sh BUILD_DIR (a configured native build)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_work "${1:?usage: check_autopkgtest.sh BUILD_DIR}" check-autopkgtest
version=$TOVRIC_VERSION native=$(debian_release native) arch=$(dpkg --print-architecture)
fail() { echo "FAIL: $*"; exit 1; }

echo "== The package, from the release's Debian source"
sh "$source/scripts/release.sh" dist "$work/dist" >/dev/null
for kind in good broken; do
  mkdir -p "$work/$kind"
  tar -xzf "$work/dist/tovric_$version.orig.tar.gz" -C "$work/$kind"
  tar -xzf "$work/dist/tovric-$version.tar.gz" -C "$work/$kind" "tovric-$version/debian"
done
# The fault: every draw 0, so Input 1 wherever the probability is 0 or
# more. The library's calls of rand() are bound to stuck_rand.cpp at the
# link, through the packager's LDFLAGS, and the source is left as it is.
# The module tests would refuse that library, so it is built without them.
# dpkg-buildflags splits LDFLAGS at blanks, and the work folder's path may
# have some (a home named "Zoë d'Arc 100%"): the object sits in a folder
# of its own under /tmp, whose path has none.
stuck=$(mktemp -d /tmp/tovric-stuck-rand.XXXXXXXX)
at_exit 'rm -rf "$stuck"'
c++ -c -fPIC -O2 -o "$stuck/stuck_rand.o" "$source/tests/release/stuck_rand.cpp"
(cd "$work/good/tovric-$version" && dpkg-buildpackage -b -us -uc) >"$work/good.log" 2>&1 ||
  { tail -30 "$work/good.log"; fail "building the package"; }
(cd "$work/broken/tovric-$version" && DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck \
  DEB_LDFLAGS_APPEND="-Wl,--wrap=rand $stuck/stuck_rand.o" dpkg-buildpackage -b -us -uc) \
  >"$work/broken.log" 2>&1 || { tail -30 "$work/broken.log"; fail "building the broken package"; }
deb=$(package_name)_${version}-1_$arch.deb
# Made: the good library calls libc's rand(), the broken one calls none.
for kind in good broken; do
  dpkg-deb --fsys-tarfile "$work/$kind/$deb" | tar -xO ./usr/lib/lv2/tovric.lv2/tovric.so >"$work/$kind.so"
  nm -D --undefined-only "$work/$kind.so" | awk '{ print $NF }' | sed 's/@.*//' >"$work/$kind.imports"
done
grep -qx rand "$work/good.imports" || fail "the package's library does not call rand()"
! grep -qx rand "$work/broken.imports" || fail "the fault was not made: the broken library calls libc's rand()"
echo "built $deb, and one whose draws are all 0"

echo "== A fresh root of Debian $native"
# apt-utils for autopkgtest's local archive of the package; autopkgtest
# itself for the null runner inside a root.
sh "$source/scripts/debian-root.sh" make "$native" "$work/root" apt-utils autopkgtest \
  >"$work/root.log" 2>&1 || { tail -20 "$work/root.log"; fail "making the root"; }
fresh() { # NAME: a copy of the fresh root
  cp -a "$work/root" "$work/root-$1"
  echo "$work/root-$1"
}

# autopkgtest's exit status for the package of KIND under RUNNER, its log in
# $work/RUNNER-KIND.log. The roots' apt lists are empty until updated.
run() { # KIND RUNNER
  log=$work/$2-$1.log
  case $2 in
  chroot)
    root=$(fresh "$2-$1")
    autopkgtest --setup-commands='apt-get update' "$work/$1/$deb" "$work/$1/tovric-$version/" \
      -- chroot "$root" >"$log" 2>&1 && status=0 || status=$?
    ;;
  null)
    root=$(fresh "$2-$1")
    mkdir -p "$root/root/test"
    cp -R "$work/$1/$deb" "$work/$1/tovric-$version" "$root/root/test/"
    sh "$source/scripts/debian-root.sh" run "$root" sh -c \
      "apt-get update -qq && autopkgtest /root/test/$deb /root/test/tovric-$version/ -- null" \
      >"$log" 2>&1 && status=0 || status=$?
    ;;
  esac
  rm -rf "$root"
  sed -n '/test selection: \[-*$/,/test selection: -*\]$/p' "$log" | sed '1d; $d; s/^/  /'
  return "$status"
}

for runner in chroot null; do
  echo "== The package under the $runner runner"
  run good $runner && status=0 || status=$?
  [ "$status" -eq 0 ] || { tail -30 "$work/$runner-good.log"; fail "autopkgtest ($runner) exited with $status"; }
  grep -q '^selection  *PASS' "$work/$runner-good.log" || fail "no PASS for selection ($runner)"
  echo "$runner: selection PASS, exit 0"
done

echo "== The package whose draws are all 0, under the chroot runner"
run broken chroot && status=0 || status=$?
[ "$status" -eq 4 ] || { tail -30 "$work/chroot-broken.log"; fail "autopkgtest exited with $status, not 4"; }
grep -q '^selection  *FAIL' "$work/chroot-broken.log" || fail "no FAIL for selection"
grep -q '^FAIL: probability 0.0: ' "$work/chroot-broken.log" || fail "probability 0 was not judged a failure"
grep -q '^FAIL: probability 0.5: ' "$work/chroot-broken.log" || fail "probability 0.5 was not judged a failure"
echo "chroot: selection FAIL, exit 4"
rm -rf "$work/root"
echo "autopkgtest: passed"
