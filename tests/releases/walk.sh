#!/bin/sh
# The README's path walked on a fresh machine of a supported Debian release,
# as its users walk it: a root made with mmdebstrap (scripts/debian-root.sh)
# holding an ordinary user with sudo, whose home has a space, an
# apostrophe, a % and a non-ASCII letter in its name, and a clone of the
# committed tree with the folder beside it as CI has it. The guides' own
# blocks run there, each read from the guide that holds it (the README or
# docs/building.md: tests/support/doc_block.sh finds it by its name), each
# in a login shell, with no terminal and no standard input:
# - from source (served: source): install-tools, hosts-archive (the list
#   of hosts held to the release's own archive), from-source (make demo,
#   make check, make install), check-install, uninstall, check-release, and
#   the tree clean after;
# - by the package (served: package): install-tools; make demo, make check
#   and make install stop at once, naming what they need; the plain build;
#   the release's .deb installed with apt (install-deb), check-install;
# - early (testing, before its release): as from source, but for
#   check-release;
# - ci: .ci/run's suites, as root in the root, on a clone at an awkward
#   path.
# Every suite runs with TOVRIC_NO_SKIPS=1. A step that outlives its time
# (a question nobody can see, say) fails and says so.
# Exits 77 (skipped) when not run as root; skipped where mmdebstrap is
# missing (its declaration finds it).
# Usage: walk.sh BUILD_DIR CODENAME [ci]
#   TOVRIC_RELEASE_DIR: the release's files (served: package), if not those
#   of the release tests; TOVRIC_KEEP_ROOTS=1 keeps the root after a pass
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:?usage: walk.sh BUILD_DIR CODENAME [ci]}"
codename=${2:?usage: walk.sh BUILD_DIR CODENAME [ci]}
mode=${3:-}
served=$(debian_release served "$codename")
[ -n "$mode" ] || mode=$served
[ "$(id -u)" -eq 0 ] || skip "the walk makes roots and namespaces: run it as root (sudo make check-releases)"

build_work "$build" "releases/$codename-$mode"
root=$work/root
# What was walked, at a glance in a CI log: the release, how it is served,
# and Debian's support dates (this machine's distro-info-data: the roots'
# own may be older).
life=$(debian_release life "$codename") || { echo "FAIL: Debian $codename: no support dates"; exit 1; }
echo "Debian $(debian_release version "$codename") ($codename), served $served, $life; walk: $mode; making the root"
sh "$source/scripts/debian-root.sh" make "$codename" "$root" >"$work/mmdebstrap.log" 2>&1 || {
  cat "$work/mmdebstrap.log"
  echo "FAIL: no root of Debian $codename from its archive ($(sh "$source/scripts/debian-root.sh" mirror "$codename" | paste -sd ';' -)): $(grep '^E: ' "$work/mmdebstrap.log" | head -n 1)"
  exit 1
}

# The awkward home, and the committed tree in it, with the folder beside.
user=walker
home="/home/Zoë d'Arc 100%"
checkout=$home/tovric
[ "$mode" != ci ] || checkout="/srv/Zoë d'Arc 100%/tovric"
mkdir -p "$root/walk/clone"
git clone -q "$source" "$root/walk/clone/tovric"
if [ -d "$source/../shared" ]; then
  cp -r "$source/../shared" "$root/walk/clone/shared"
fi
# The guides' blocks, each a file that a step sources.
blocks="install-tools from-source check-install use-lv2apply uninstall check-release plain-build
  install-deb install-archive"
for name in $blocks; do
  sh "$source/tests/support/doc_block.sh" "$name" >"$root/walk/$name.sh"
done

# The steps, as a script for the root: step NAME SECONDS COMMAND runs
# COMMAND as the user in a login shell in the checkout (as root in ci),
# its output in /walk/NAME.log, and prints its verdict and time. A step
# EXPECT=fail must fail.
mkdir -p "$root/walk"
cat >"$root/walk/steps.sh" <<'STEPS'
set -u
failed=0
step() { # NAME SECONDS COMMAND
  name=$1 seconds=$2 command=$3
  start=$(date +%s)
  script="set -e; cd \"\$TOVRIC_CHECKOUT\"; export TOVRIC_NO_SKIPS=1; $command"
  if [ "$MODE" = ci ]; then
    TOVRIC_CHECKOUT=$CHECKOUT timeout "$seconds" bash -lc "$script" </dev/null >"/walk/$name.log" 2>&1
  else
    timeout "$seconds" runuser -l "$WALKER" -c "TOVRIC_CHECKOUT=\$HOME/tovric; $script" \
      </dev/null >"/walk/$name.log" 2>&1
  fi
  status=$?
  took=$(( $(date +%s) - start ))
  verdict=pass
  if [ "$status" -eq 124 ]; then
    verdict=FAIL
    echo "(still running after $seconds s, ended: it may wait on a question that nobody can see)" >>"/walk/$name.log"
  elif [ "${EXPECT:-pass}" = fail ]; then
    [ "$status" -ne 0 ] || { verdict=FAIL; echo "(it should have failed)" >>"/walk/$name.log"; }
  elif [ "$status" -ne 0 ]; then
    verdict=FAIL
  fi
  printf '%-5s %-18s %5d s\n' "$verdict" "$name" "$took"
  # Each suite's summary, and CI's times, as the step's log has them.
  grep -E '^([0-9]+% tests passed, |ci: |FAIL: suite )' "/walk/$name.log" | sed 's/^/      /' || true
  if [ "$verdict" = FAIL ]; then
    tail -n 60 "/walk/$name.log" | sed 's/^/    /'
    failed=1
  fi
  [ "$verdict" = pass ]
}
STEPS
cat >"$root/walk/setup.sh" <<'SETUP'
set -eu
chmod -R a+rX /walk
useradd --create-home --home-dir "$HOME_DIR" --shell /bin/bash --groups sudo "$WALKER"
echo "$WALKER ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/walker
chmod 0440 /etc/sudoers.d/walker
mkdir -p "$(dirname "$CHECKOUT")"
mv /walk/clone/* "$(dirname "$CHECKOUT")/"
[ "$MODE" = ci ] || chown -R "$WALKER:$WALKER" "$HOME_DIR"
SETUP

# What the steps are, for each way a release is served.
case $mode in
source | early)
  # Testing, before its release (early), is walked as its users will
  # build it; the release's files are made and checked on a released Debian.
  check_release="step check-release 5400 '. /walk/check-release.sh' &&"
  [ "$mode" = source ] || check_release=""
  cat >"$root/walk/run.sh" <<RUN
. /walk/steps.sh
step install-tools 900 '. /walk/install-tools.sh' &&
step hosts-archive 300 'sh tests/docs/docs_hosts_archive.sh' &&
step from-source 5400 '. /walk/from-source.sh' &&
step check-install 60 '. /walk/check-install.sh' &&
step use-lv2apply 300 'cd "\$(mktemp -d)" && . /walk/use-lv2apply.sh && test -s output.wav' &&
step uninstall 300 '. /walk/uninstall.sh' &&
step not-listed 60 '! lv2ls | grep -q tovric' &&
$check_release
step tree-clean 60 'test -z "\$(git status --porcelain --ignored=no)" || { git status --short; exit 1; }'
exit \$failed
RUN
  ;;
package)
  release_dir=${TOVRIC_RELEASE_DIR:-$build/check-release/a}
  deb=$(ls "$release_dir/$(package_name)"_*_"$(dpkg --print-architecture)".deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { echo "FAIL: no release .deb in $release_dir"; exit 1; }
  mkdir -p "$root/walk/release"
  archive=$release_dir/tovric-$TOVRIC_VERSION-linux-$(processor archive "$(dpkg --print-architecture)").tar.gz
  cp "$deb" "$archive" "$release_dir/SHA256SUMS" "$root/walk/release/"
  # The CMake that make's presets need, as make says it.
  need=$(presets_cmake)
  cat >"$root/walk/run.sh" <<RUN
. /walk/steps.sh
step install-tools 900 '. /walk/install-tools.sh'
for target in demo check install; do
  EXPECT=fail step "make-\$target" 60 "make \$target" &&
  grep -q 'CMake $need' "/walk/make-\$target.log" && grep -q '\.deb' "/walk/make-\$target.log" &&
    grep -q 'plain' "/walk/make-\$target.log" ||
    { echo "FAIL  make \$target did not name the CMake it needs and the two ways that remain"; failed=1; }
  ! grep -q 'Installing missing' "/walk/make-\$target.log" ||
    { echo "FAIL  make \$target installed packages before it stopped"; failed=1; }
done
step plain-build 1800 '. /walk/plain-build.sh'
step plain-listed 60 '. /walk/check-install.sh' && step plain-removed 60 'rm -r ~/.lv2/tovric.lv2'
step install-archive 300 'cd /walk/release && . /walk/install-archive.sh' &&
step archive-listed 60 '. /walk/check-install.sh && test -f ~/.lv2/tovric.lv2/manifest.ttl' &&
step archive-removed 60 'rm -r ~/.lv2/tovric.lv2'
step install-deb 900 'cd /walk/release && sudo sh -e /walk/install-deb.sh'
step deb-listed 60 '. /walk/check-install.sh && test -f /usr/lib/lv2/tovric.lv2/manifest.ttl'
exit \$failed
RUN
  ;;
ci)
  cat >"$root/walk/run.sh" <<RUN
. /walk/steps.sh
step apt-get 900 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq make git >/dev/null'
step ci-suites 5400 'CI=true bash .ci/run suites'
exit \$failed
RUN
  ;;
*)
  echo "walk.sh: Debian $codename is served '$mode', which has no walk" >&2
  exit 2
  ;;
esac

status=0
sh "$source/scripts/debian-root.sh" run "$root" env WALKER="$user" HOME_DIR="$home" \
  CHECKOUT="$checkout" MODE="$mode" sh -c '. /walk/setup.sh && sh /walk/run.sh' || status=1
if [ $status -ne 0 ]; then
  echo "FAIL: Debian $codename ($mode); the steps' logs are in $root/walk"
  exit 1
fi
[ "${TOVRIC_KEEP_ROOTS:-0}" = 1 ] || rm -rf "$work"
echo "Debian $codename ($mode): every step passed"
