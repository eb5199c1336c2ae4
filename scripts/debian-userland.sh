#!/bin/sh
# Downloads what a Debian 12 userland of another processor needs to run the
# release in Debian's own hosts of that processor: lilv's tools, lv2file,
# jalv, JACK and ecasound with their libraries, LV2's core data, and the
# host's static qemu. Nothing is installed on this machine: a private apt
# (its own lists, cache and an empty status, through APT_CONFIG, with this
# machine's sources) downloads into the cache, and the static qemu comes
# from qemu-user-static, downloaded and only unpacked (installing it
# would take binfmt_misc over from qemu-user-binfmt).
# Usage: debian-userland.sh NAME   (NAME: arm64 or armhf, as processors.txt)
#   CACHE: TOVRIC_USERLAND_CACHE, else ~/.cache/tovric/debian-userland
set -eu
name=${1:?usage: debian-userland.sh NAME}
cache=${TOVRIC_USERLAND_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovric/debian-userland}
here=$cache/$name
emulator=$(sh "$(dirname "$0")/processor.sh" emulator "$name")

# Libraries come with their dependencies; the host programs alone, since
# their full dependencies add GUI toolkits that their console use never
# loads. dpkg, sh, rm, diff and ldconfig are what dpkg wants to find.
libraries="libc6 lilv-utils lv2file lv2-dev libjack-jackd2-0 libsuil-0-0 libsystemd0
  libdbus-1-3 libreadline8 libtinfo6 libaudiofile1 liblo7 libasound2 libsndfile1
  libsamplerate0 dpkg dash coreutils diffutils libc-bin"
programs="jackd2 jalv ecasound"

if [ -f "$here/complete" ] && [ -x "$cache/qemu/$emulator-static" ]; then
  echo "Debian 12's $name userland is in $here"
  exit 0
fi
echo "Downloading Debian 12's $name packages (about 20 MB) and the static qemu into $cache:"
echo "  $(echo $libraries $programs) qemu-user-static"
rm -rf "$here"
mkdir -p "$here/state/lists/partial" "$here/archives/partial" "$cache/qemu"
: >"$here/status"
cat >"$here/apt.conf" <<CONF
Dir::State "$here/state";
Dir::State::status "$here/status";
Dir::Cache "$here";
Dir::Cache::archives "$here/archives";
APT::Architecture "$name";
APT::Architectures { "$name"; };
Acquire::Languages "none";
Debug::NoLocking "true";
APT::Sandbox::User "root";
CONF
export APT_CONFIG=$here/apt.conf
apt-get -qq update
# shellcheck disable=SC2086
apt-get -qq install -y --download-only --no-install-recommends $libraries 2>&1 |
  grep -v 'unsandboxed' || true
# shellcheck disable=SC2086
(cd "$here/archives" && apt-get -qq download $programs 2>&1 | grep -v 'unsandboxed' || true)
unset APT_CONFIG
for program in $programs; do
  ls "$here/archives/${program}_"*".deb" >/dev/null 2>&1 ||
    { echo "debian-userland.sh: $program was not downloaded" >&2; exit 1; }
done

if [ ! -x "$cache/qemu/$emulator-static" ]; then
  (cd "$cache/qemu" && rm -f ./*.deb && apt-get -qq -o APT::Sandbox::User=root download qemu-user-static 2>&1 |
    grep -v 'unsandboxed' || true)
  dpkg-deb --fsys-tarfile "$cache/qemu/"qemu-user-static_*.deb |
    tar -x -C "$cache/qemu" --strip-components=3 "./usr/bin/$emulator-static"
fi
touch "$here/complete"
echo "Debian 12's $name userland is in $here"
