#!/bin/sh
# Installs the Debian packages that the named jobs need, and only those that
# are missing, saying which before it does. With --check it installs
# nothing: it names what is missing and how to install it, and fails.
# With --list it prints the packages of the jobs, one a line.
# Usage: install-deps.sh [--check | --list] JOB...
# (JOB: build test demo bench builds release autopkgtest unstable ardour
# hosts mod format dist bench-instances releases, or a processor's name in
# cmake/processors.txt: its cross
# compiler and qemu; or a Windows build's name in cmake/windows.txt: its
# mingw-w64 compiler and Wine)
# Elsewhere than on Debian and its derivatives it installs nothing: it checks
# for the commands, pkg-config modules and headers the jobs use, goes on when
# all are there, and names what is missing otherwise.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
cross_compilers() {
  for name in $(processor cross); do echo "g++-$(processor triple "$name")"; done
}

# The compilers that make check-builds sweeps on this release
# (cmake/debian-releases.txt), where the table names them.
release_compilers() {
  for field in gcc clang; do
    value=$(debian_release "$field" native 2>/dev/null) || continue
    [ "$value" = - ] || echo "$value"
  done
}

# What the host cases need (tests/hosts/cases.txt's needs column): the
# package of each COMMAND:PACKAGE, COMMAND or :PACKAGE.
host_packages() {
  awk '!/^#/ && NF { n = split($5, need, ","); for (i = 1; i <= n; i++) { sub(/^[^:]*:/, "", need[i]); print need[i] } }' \
    "$source/tests/hosts/cases.txt"
}

packages() {
  case $1 in
  build) echo cmake make g++ pkgconf lv2-dev ;;
  test) echo libgtest-dev liblilv-dev lilv-utils sordi libsndfile1-dev \
    lv2file lv2proc valgrind python3 shellcheck distro-info-data sox ;;
  demo) echo lilv-utils sox python3 python3-matplotlib python3-numpy ;;
  bench) echo libbenchmark-dev valgrind ;;
  builds) echo clang lld dpkg-dev valgrind; release_compilers ;;
  release) echo git build-essential fakeroot dpkg-dev debhelper lintian blhc libgtest-dev python3 nsis
    cross_compilers
    # The Windows zips and installers: each build's own packages.
    for name in $(processor --windows list); do packages "$name"; done ;;
  autopkgtest) echo git dpkg-dev debhelper autopkgtest mmdebstrap libgtest-dev ;;
  unstable) echo git dpkg-dev mmdebstrap ;;
  ardour) echo ardour lilv-utils lua5.3 ;;
  mod) echo chromium python3 python3-pil sordi ;;
  bench-instances) echo lv2-examples ;;
  hosts) host_packages ;;
  format) echo clang-format shellcheck ;;
  dist) echo git cmake ;;
  releases) echo mmdebstrap git distro-info-data ;;
  windows-*)
    # A Windows build (cmake/windows.txt): mingw-w64's compiler, and Wine.
    compiler=$(processor --windows compiler "$1" 2>/dev/null) || die "unknown job '$1'"
    echo "$compiler lilv-utils $(processor --windows wine "$1" | tr ',' ' ')"
    ;;
  *)
    triple=$(processor triple "$1" 2>/dev/null) || die "unknown job '$1'"
    echo "g++-$triple qemu-user libgtest-dev"
    ;;
  esac
}

check_only=0
if [ "${1:-}" = --check ]; then
  check_only=1
  shift
elif [ "${1:-}" = --list ]; then
  shift
  for job in "$@"; do packages "$job"; done | tr ' ' '\n' | sort -u
  exit 0
fi

# What each package brings, for systems without dpkg: "command NAME",
# "pkgconfig MODULE", "header PATH", "python MODULE" or "file PATH".
provides() {
  case $1 in
  cmake | make | valgrind | sox | git | lintian | clang | ardour | \
    lld | \
    lv2file | lv2proc) echo "command $1" ;;
  g++) echo "command g++" ;;
  pkgconf) echo "command pkg-config" ;;
  lv2-dev) echo "pkgconfig lv2" ;;
  libgtest-dev) echo "header gtest/gtest.h" ;;
  liblilv-dev) echo "pkgconfig lilv-0" ;;
  lilv-utils) echo "command lv2ls command lv2apply" ;;
  sordi) echo "command sord_validate" ;;
  libsndfile1-dev) echo "pkgconfig sndfile" ;;
  libbenchmark-dev) echo "header benchmark/benchmark.h" ;;
  g++-*-linux-*) echo "command ${1#g++-}-g++" ;;
  g++-mingw-w64-x86-64-*) echo "command x86_64-w64-mingw32-g++" ;;
  g++-mingw-w64-i686-*) echo "command i686-w64-mingw32-g++" ;;
  wine | wine64 | wine32:*) echo "command wine" ;;
  nsis) echo "command makensis" ;;
  qemu-user) for name in $(processor cross); do
      printf 'command %s ' "$(processor emulator "$name")"
    done ;;
  lua5.3) echo "command lua5.3" ;;
  dpkg-dev) echo "command dpkg-buildflags" ;;
  debhelper) echo "command dh" ;;
  lv2-examples) echo "pkgconfig lv2" ;;
  pipewire-bin) echo "command pw-cat command pw-link command pw-cli" ;;
  dbus) echo "command dbus-daemon" ;;
  python3-pil) echo "python PIL" ;;
  python3-matplotlib) echo "python matplotlib" ;;
  python3-numpy) echo "python numpy" ;;
  distro-info-data) echo "file /usr/share/distro-info/debian.csv" ;;
  *) echo "command $1" ;;
  esac
}

have() { # KIND NAME
  case $1 in
  command) command -v "$2" >/dev/null 2>&1 ;;
  pkgconfig) pkg-config --exists "$2" 2>/dev/null ;;
  python) python3 -c "import $2" 2>/dev/null ;;
  file) [ -r "$2" ] ;;
  header) for dir in /usr/include /usr/local/include; do
      [ -e "$dir/$2" ] && return 0
    done
    return 1 ;;
  esac
}

wanted=""
for job in build "$@"; do
  wanted="$wanted $(packages "$job")"
done
wanted=$(echo $wanted | tr ' ' '\n' | sort -u)

if ! command -v dpkg-query >/dev/null 2>&1; then
  missing=""
  for pkg in $wanted; do
    # shellcheck disable=SC2046 # pairs of kind and name, as words
    set -- $(provides "$pkg")
    while [ $# -ge 2 ]; do
      have "$1" "$2" || missing="$missing $2"
      shift 2
    done
  done
  [ -z "$missing" ] && exit 0
  echo "Missing:$missing" >&2
  echo "This is not a Debian-based system: install these with its own package manager." >&2
  exit 1
fi

missing=""
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  case $status in
  *" installed") ;;
  *) missing="$missing $pkg" ;;
  esac
done
[ -z "$missing" ] && exit 0

if [ $check_only -eq 1 ]; then
  echo "Missing Debian packages:$missing" >&2
  echo "Install them with:" >&2
  if [ "$(id -u)" -eq 0 ]; then
    echo "  apt-get install$missing" >&2
  else
    echo "  sudo apt-get install$missing" >&2
  fi
  echo "(make check and make demo install what they need by themselves.)" >&2
  exit 1
fi

# sudo drops the environment: DEBIAN_FRONTEND goes through env, so that no
# package asks a question (tzdata does) that nobody can see. Without a
# terminal, sudo must not wait for a password either: -n fails at once.
if [ "$(id -u)" -eq 0 ]; then
  by_hand="" as_root="env DEBIAN_FRONTEND=noninteractive"
elif command -v sudo >/dev/null 2>&1; then
  by_hand="sudo" as_root="sudo env DEBIAN_FRONTEND=noninteractive"
  [ -t 0 ] || as_root="sudo -n env DEBIAN_FRONTEND=noninteractive"
else
  echo "Missing Debian packages:$missing" >&2
  echo "Install them as root, then run this again:" >&2
  echo "  apt-get update && apt-get install -y$missing" >&2
  exit 1
fi

echo "Installing missing Debian packages:$missing"
# A package of another architecture (wine32:i386) needs dpkg to know that
# architecture before the package lists are fetched.
# shellcheck disable=SC2086 # the packages are words
for arch in $(printf '%s\n' $missing | sed -n 's/^[^:]*:\([a-z0-9]*\)$/\1/p' | sort -u); do
  [ "$arch" != "$(dpkg --print-architecture)" ] || continue
  dpkg --print-foreign-architectures | grep -qx "$arch" && continue
  echo "Adding the $arch architecture to dpkg (dpkg --add-architecture $arch), for its packages above"
  $as_root dpkg --add-architecture "$arch" || {
    echo "Adding the $arch architecture failed. By hand: ${by_hand:+$by_hand }dpkg --add-architecture $arch" >&2
    exit 1
  }
done
# On a new machine the package lists can be empty: refresh them first.
# Another apt or dpkg at work (an upgrade, a desktop's updater) holds the
# lock for a while: wait for it, as apt-get's own option allows.
wait_lock="-o DPkg::Lock::Timeout=600"
# shellcheck disable=SC2086 # the options and packages are words
if ! $as_root apt-get $wait_lock update -qq </dev/null; then
  echo "Refreshing the package lists failed (apt-get or sudo says why above). To install by hand:" >&2
  echo "  ${by_hand:+$by_hand }apt-get update && ${by_hand:+$by_hand }apt-get install -y$missing" >&2
  exit 1
fi
# How much it fetches, before it does (apt's own summary, answered no).
# shellcheck disable=SC2086 # the options and packages are words
$as_root apt-get $wait_lock install --assume-no --no-install-recommends $missing </dev/null 2>/dev/null |
  sed -n 's/^\(Need to get .*\)$/  \1/p' || true
# shellcheck disable=SC2086 # the options and packages are words
if ! $as_root apt-get $wait_lock install -y -qq --no-install-recommends $missing </dev/null >/dev/null; then
  echo "Installing failed (apt-get says why above). To install them by hand:" >&2
  echo "  ${by_hand:+$by_hand }apt-get update && ${by_hand:+$by_hand }apt-get install -y$missing" >&2
  exit 1
fi
