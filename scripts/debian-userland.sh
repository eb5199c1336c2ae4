#!/bin/sh
# Downloads what a Debian userland of another processor needs to run the
# release in Debian's own hosts of that processor: lilv's tools, lv2file,
# jalv, JACK and ecasound with their libraries, LV2's core data, and this
# machine's static qemu. The release's row of cmake/debian-releases.txt
# names the packages (userland), the qemu package and its emulators'
# names. Nothing is installed on this machine, and it works as any user: a
# private apt (its own lists, cache and an empty status, through
# APT_CONFIG, with the release's sources from this machine's archive)
# downloads into the cache, and the static qemu is downloaded and only
# unpacked (installing it could take binfmt_misc over). apt's download
# size is said before anything is fetched.
# The cache is keyed by what it holds: a userland whose row (its packages,
# the programs, the archive's lines) or a qemu whose package or emulator's
# name has changed since it was fetched is fetched again.
# Usage: debian-userland.sh [--check] NAME [CODENAME]
#   --check: fetch nothing; exit 0 where the cache holds this row's
#     userland and qemu, else 1 saying what differs
#   NAME: a processor of the release's arm_hosts (processors.txt's name);
#   CODENAME: the userland's Debian release: TOVRIC_USERLAND_RELEASE, else
#     this machine's
#   CACHE: TOVRIC_USERLAND_CACHE, else ~/.cache/tovric/debian-userland;
#   the userland goes to CACHE/CODENAME/NAME, the qemu to CACHE/qemu/NATIVE
set -eu
check_only=0
[ "${1:-}" != --check ] || { check_only=1; shift; }
name=${1:?usage: debian-userland.sh [--check] NAME [CODENAME]}
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
release() { debian_release "$@"; }
native=$(release native)
codename=${2:-${TOVRIC_USERLAND_RELEASE:-$native}}
cache=${TOVRIC_USERLAND_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovric/debian-userland}
here=$cache/$codename/$name
qemu_dir=$cache/qemu/$native
emulator=$(processor emulator "$name")
title="Debian $(release version "$codename") ($codename) $name"

libraries=$(release userland "$codename" | tr ',' ' ')
[ "$libraries" != - ] || die "Debian $codename pins no userland (cmake/debian-releases.txt)"
echo ",$(release arm_hosts "$codename")," | grep -q ",$name," ||
  die "$name is not among Debian $codename's arm_hosts (cmake/debian-releases.txt)"
programs="jackd2 jalv ecasound"
qemu=$(release qemu "$native")
program=$(release qemu_static "$native" | sed "s/@/$emulator/")

# What the cache must hold: the row's packages and programs from the
# archive's lines, and the emulator from its package.
key="userland $libraries
programs $programs
$(sh "$source/scripts/debian-root.sh" mirror "$codename")"
qemu_key="$qemu $program"
stale=""
[ "$(cat "$here/complete" 2>/dev/null)" = "$key" ] || stale="$title userland"
[ -x "$qemu_dir/$emulator" ] && [ "$(cat "$qemu_dir/$emulator.key" 2>/dev/null)" = "$qemu_key" ] ||
  stale="${stale:+$stale and }$program of $qemu"
if [ -z "$stale" ]; then
  echo "$title userland is in $here"
  exit 0
fi
if [ $check_only = 1 ]; then
  echo "not in $cache as cmake/debian-releases.txt has it now: $stale"
  exit 1
fi

# Runs apt, its output in LOG: all of it where it fails, its warnings
# where it does not (but for the one that it downloads unsandboxed into a
# folder that its sandbox user cannot reach, which is no news).
quiet_apt() { # LOG COMMAND...
  log=$1
  shift
  if "$@" >"$log" 2>&1; then
    grep '^W:' "$log" | grep -v 'unsandboxed' >&2 || true
  else
    status=$?
    grep -v 'unsandboxed' "$log" >&2 || true
    echo "debian-userland.sh: $* failed" >&2
    return $status
  fi
}
# The files that apt would fetch, from its --print-uris lines: URI, file,
# size, hash.
megabytes() {
  awk '{ sum += $3 } END { printf "%.1f MB in %d file%s", sum / 1e6, NR, NR == 1 ? "" : "s" }' "$@"
}

rm -rf "$here"
mkdir -p "$here/state/lists/partial" "$here/archives/partial" "$here/parts" "$qemu_dir"
: >"$here/status"
sh "$source/scripts/debian-root.sh" mirror "$codename" >"$here/sources.list"
cat >"$here/apt.conf" <<CONF
Dir::State "$here/state";
Dir::State::status "$here/status";
Dir::Cache "$here";
Dir::Cache::archives "$here/archives";
Dir::Etc::sourcelist "$here/sources.list";
Dir::Etc::sourceparts "$here/parts";
APT::Architecture "$name";
APT::Architectures { "$name"; };
Acquire::Languages "none";
Debug::NoLocking "true";
APT::Sandbox::User "$(id -un)";
CONF
export APT_CONFIG="$here/apt.conf"
quiet_apt "$here/update.log" apt-get -q update
# Each pinned name must be a package of the release: apt would take a name
# that another package merely provides (libasound2 for libasound2t64, say)
# and hide a table gone stale.
missing=""
for package in $libraries; do
  apt-cache show --no-all-versions "$package" 2>/dev/null | grep -qx "Package: $package" ||
    missing="$missing $package"
done
[ -z "$missing" ] || {
  echo "debian-userland.sh: Debian $codename's $name archive has no package$missing" \
    "(userland, cmake/debian-releases.txt)" >&2
  exit 1
}
# shellcheck disable=SC2086 # the packages are words
quiet_apt "$here/uris.log" apt-get -qq --print-uris install -y --download-only --no-install-recommends $libraries
grep "^'" "$here/uris.log" >"$here/uris" || true
# shellcheck disable=SC2086 # the programs are words
(cd "$here/archives" && quiet_apt "$here/program-uris.log" apt-get -qq --print-uris download $programs)
grep "^'" "$here/program-uris.log" >>"$here/uris" || true
unset APT_CONFIG
# The qemu package stays in the cache, for the emulators of the other
# processors.
qemu_deb() { find "$qemu_dir" -maxdepth 1 -name "${qemu}_*.deb" | head -n 1; }
: >"$here/qemu-uris"
if [ -z "$(qemu_deb)" ]; then
  (cd "$qemu_dir" && quiet_apt "$here/qemu-uris.log" apt-get -qq --print-uris download "$qemu")
  grep "^'" "$here/qemu-uris.log" >"$here/qemu-uris" || true
fi
echo "Downloading $title userland, $(megabytes "$here/uris"), into $here,"
if [ -s "$here/qemu-uris" ]; then
  echo "and $qemu ($(megabytes "$here/qemu-uris")) for its $program, into $qemu_dir:"
else
  echo "with $program from the $qemu in $qemu_dir:"
fi
# shellcheck disable=SC2086 # the packages are words
echo "  $(printf '%s ' $libraries)(with their dependencies), $programs"

export APT_CONFIG="$here/apt.conf"
# shellcheck disable=SC2086 # the packages are words
quiet_apt "$here/install.log" apt-get -qq install -y --download-only --no-install-recommends $libraries
# shellcheck disable=SC2086 # the programs are words
(cd "$here/archives" && quiet_apt "$here/download.log" apt-get -qq download $programs)
unset APT_CONFIG
for package in $programs; do
  ls "$here/archives/${package}_"*".deb" >/dev/null 2>&1 ||
    { echo "debian-userland.sh: $package was not downloaded" >&2; exit 1; }
done

if [ "$(cat "$qemu_dir/$emulator.key" 2>/dev/null)" != "$qemu_key" ] || [ ! -x "$qemu_dir/$emulator" ]; then
  rm -f "$qemu_dir/$emulator" "$qemu_dir/$emulator.key"
  [ -n "$(qemu_deb)" ] ||
    (cd "$qemu_dir" && quiet_apt "$here/qemu.log" apt-get -qq -o APT::Sandbox::User="$(id -un)" download "$qemu")
  dpkg-deb --fsys-tarfile "$(qemu_deb)" | tar -x -O "./usr/bin/$program" >"$qemu_dir/$emulator.new"
  chmod +x "$qemu_dir/$emulator.new"
  mv "$qemu_dir/$emulator.new" "$qemu_dir/$emulator"
  echo "$qemu_key" >"$qemu_dir/$emulator.key"
fi
echo "$key" >"$here/complete"
echo "$title userland is in $here"
