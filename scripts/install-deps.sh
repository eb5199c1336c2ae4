#!/bin/sh
# Installs the Debian packages that the named jobs need, and only those that
# are missing. Usage: install-deps.sh JOB...  (JOB: build test demo bench arm64)
set -eu

packages() {
  case $1 in
  build) echo cmake make g++ pkg-config lv2-dev ;;
  test) echo libgtest-dev liblilv-dev lilv-utils sordi libsndfile1-dev \
    lv2file lv2proc valgrind ;;
  demo) echo lilv-utils sox ;;
  bench) echo libbenchmark-dev valgrind ;;
  arm64) echo g++-aarch64-linux-gnu qemu-user libgtest-dev ;;
  *) echo "install-deps.sh: unknown job '$1'" >&2; exit 2 ;;
  esac
}

wanted=""
for job in build "$@"; do
  wanted="$wanted $(packages "$job")"
done

missing=""
for pkg in $(echo $wanted | tr ' ' '\n' | sort -u); do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  case $status in
  *" installed") ;;
  *) missing="$missing $pkg" ;;
  esac
done
[ -z "$missing" ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing packages:$missing" >&2
  echo "This is not a Debian-based system; install their equivalents by hand." >&2
  exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "Missing Debian packages:$missing" >&2
  echo "Install them as root, then run this again:" >&2
  echo "  apt-get update && apt-get install -y$missing" >&2
  exit 1
fi

echo "Installing missing Debian packages:$missing"
export DEBIAN_FRONTEND=noninteractive
# On a new machine the package lists can be empty: refresh them first.
if ! $as_root apt-get update -qq ||
   ! $as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null; then
  echo "Installing failed. Run this as root, then try again:" >&2
  echo "  apt-get update && apt-get install -y$missing" >&2
  exit 1
fi
