#!/bin/sh
# A fresh root of a Debian release, made with mmdebstrap from the archive
# that this machine's apt already uses, and programs run in it as on a
# machine of that release: in a mount and PID namespace of their own, the
# root entered with pivot_root (a chroot would forbid the user namespaces
# that Chromium's sandbox and unshare need). Needs root.
#   debian-root.sh make CODENAME DIR [PACKAGE...]   the root: the
#       release's required packages, sudo and PACKAGE...; the release's own
#       sources in it
#   debian-root.sh run DIR COMMAND...   COMMAND as root in the root, with
#       the root's /proc, this machine's /dev and /sys, a private /dev/shm,
#       /run and /tmp; whatever it started ends with it
#   debian-root.sh mirror [CODENAME]    the apt lines that make uses
set -eu
usage="usage: debian-root.sh make CODENAME DIR [PACKAGE...] | run DIR COMMAND... | mirror [CODENAME]"
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"

# The archive this machine's apt reads its own release from, and its
# security archive: apt's index targets name their sites.
mirror_lines() { # CODENAME
  native=$(debian_release native)
  sites=$(apt-get indextargets --format '$(SITE) $(RELEASE)' 2>/dev/null | sort -u)
  main=$(echo "$sites" | awk -v r="$native" '$2 == r { print $1; exit }')
  security=$(echo "$sites" | awk -v r="$native-security" '$2 == r { print $1; exit }')
  [ -n "$main" ] || die "this machine's apt reads no archive of Debian $native (apt-get update first)"
  echo "deb $main $1 main"
  if [ "$(debian_release security "$1")" = yes ]; then
    echo "deb $main $1-updates main"
    [ -z "$security" ] || echo "deb $security $1-security main"
  fi
}

case ${1:?$usage} in
mirror)
  mirror_lines "${2:-$(debian_release native)}"
  ;;
make)
  codename=${2:?$usage} dir=${3:?$usage}
  shift 3
  require_command mmdebstrap mmdebstrap
  lines=$(mirror_lines "$codename")
  rm -rf "$dir"
  packages=$(echo sudo "$@" | tr ' ' ',')
  # A release before its release (testing) has a Release file valid for
  # days only, which the archive renews on its own schedule: the root would
  # be refused one that lapsed. Its apt keeps the option for the root's own
  # updates.
  set --
  [ "$(debian_release served "$codename")" != early ] ||
    set -- --aptopt='Acquire::Check-Valid-Until "false"'
  # One argument per apt line, as mmdebstrap takes them. A download that
  # fails (the archive busy for a moment) is tried again, twice.
  for attempt in 1 2 3; do
    rm -rf "$dir"
    if echo "$lines" | tr '\n' '\0' |
      xargs -0 mmdebstrap --variant=minbase --include="$packages" "$@" \
        --customize-hook='echo "LANG=C.UTF-8" >"$1/etc/default/locale"' \
        --customize-hook='hostname >"$1/etc/hostname"' \
        --customize-hook='printf "127.0.0.1 localhost\n127.0.1.1 %s\n" "$(hostname)" >"$1/etc/hosts"' \
        "$codename" "$dir"; then
      exit 0
    fi
    [ "$attempt" -eq 3 ] || { echo "debian-root.sh: mmdebstrap failed (attempt $attempt of 3); again in 20 s" >&2; sleep 20; }
  done
  echo "debian-root.sh: mmdebstrap failed three times: no root of Debian $codename from" >&2
  echo "$lines" | sed 's/^/  /' >&2
  exit 1
  ;;
run)
  dir=$(cd "${2:?$usage}" && pwd)
  shift 2
  [ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
  rm -f "$dir/etc/resolv.conf"
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  # PID 1 of the namespace is the shell below: when it ends, every process
  # the command left behind (a server, say) ends with it.
  unshare --mount --pid --fork --propagation private sh -eu -c '
    root=$1
    shift
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mkdir -p "$root/run/lock" "$root/.old-root"
    cd "$root"
    pivot_root . .old-root
    cd /
    umount -l /.old-root
    rmdir /.old-root
    exec env -i HOME=/root LANG=C.UTF-8 TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
  ' debian-root "$dir" "$@"
  ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac
