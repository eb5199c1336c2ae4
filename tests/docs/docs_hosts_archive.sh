#!/bin/sh
# docs/hosts.txt against a Debian release's archive: every binary package
# that depends on LV2's host libraries (the runtime libraries built from
# lilv and suil, whatever each release names them) through Depends,
# Pre-Depends or Recommends is named in the packages column of a row of the
# list: a host's, or a row of its own that says why it is no host. A
# package the list lacks fails, named; so do an archive that cannot be read
# and a release whose archive holds no such library or no package that
# depends on one. apt reads the archive into a folder of its own, as
# whoever runs this: the machine's apt is left alone, and no root is
# needed.
# Usage: docs_hosts_archive.sh [CODENAME [LIST [SOURCES]]]
#   CODENAME: the release (default: this machine's); LIST: the list
#   (default: docs/hosts.txt); SOURCES: a file of apt lines to read in its
#   place (default: the release's archive, as scripts/debian-root.sh gives it)
# Exits 77 (skipped) on a machine that names no Debian release; skipped
# without apt (its declaration finds it).
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
codename=${1:-}
[ -n "$codename" ] || codename=$(debian_release native 2>/dev/null) || skip "this machine names no Debian release"
list=${2:-$source/docs/hosts.txt}
shown=${2:-docs/hosts.txt}
make_work
if [ -n "${3:-}" ]; then
  cp "$3" "$work/sources.list"
else
  sh "$source/scripts/debian-root.sh" mirror "$codename" >"$work/sources.list"
fi
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts"
: >"$work/status"
# The listing installs nothing, so a testing release's Release file, which
# expires within days, still serves; its signature is checked as ever.
cat >"$work/apt.conf" <<CONF
Dir::State::Lists "$work/lists";
Dir::State::status "$work/status";
Dir::Cache "$work/cache";
Dir::Etc::sourcelist "$work/sources.list";
Dir::Etc::sourceparts "$work/parts";
Dir::Etc::parts "$work/parts";
Dir::Etc::preferencesparts "$work/parts";
APT::Architectures { "$(dpkg --print-architecture)"; };
Acquire::Languages "none";
Acquire::Check-Valid-Until "false";
CONF
apt() { APT_CONFIG=$work/apt.conf "$@"; }
apt apt-get update -q --error-on=any >"$work/update.log" 2>&1 || {
  sed 's/^/  /' "$work/update.log"
  echo "FAIL: Debian $codename: its archive could not be read ($(paste -sd';' "$work/sources.list"))"
  exit 1
}

# The libraries: the packages of the sources lilv and suil in the section
# libs (liblilv-0-0, libsuil-0-0; a t64 rename keeps both).
apt apt-cache dumpavail | awk -v RS= '
  { package = source = section = ""
    n = split($0, line, "\n")
    for (i = 1; i <= n; i++) {
      if (line[i] ~ /^Package: /) package = substr(line[i], 10)
      if (line[i] ~ /^Source: /) { source = substr(line[i], 9); sub(/ .*/, "", source) }
      if (line[i] ~ /^Section: /) section = substr(line[i], 10)
    }
    if (source == "") source = package
    if ((source == "lilv" || source == "suil") && section ~ /(^|\/)libs$/) print package }' |
  sort -u >"$work/libraries"
[ -s "$work/libraries" ] || { echo "FAIL: Debian $codename: its archive has no library of lilv or suil"; exit 1; }
libraries=$(sed 's/$/ or/' "$work/libraries" | paste -sd' ' | sed 's/ or$//')
# shellcheck disable=SC2046 # the libraries are words
apt apt-cache rdepends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
  $(cat "$work/libraries") | sed -n 's/^  *|\{0,1\}\([^ ]\{1,\}\)$/\1/p' | sed 's/:any$//' |
  sort -u | grep -vxF -f "$work/libraries" >"$work/dependents" || true
[ -s "$work/dependents" ] ||
  { echo "FAIL: Debian $codename: no package depends on $libraries"; exit 1; }

# The list's packages: its sixth column, comma-separated.
grep -v '^#' "$list" | awk -F ' [|] ' 'NF >= 6 { n = split($6, p, ","); for (i = 1; i <= n; i++) print p[i] }' |
  grep -vx -e - -e '' | sort -u >"$work/listed" || true
[ -s "$work/listed" ] || { echo "FAIL: $shown names no package"; exit 1; }
missing=$(grep -vxF -f "$work/listed" "$work/dependents" || true)
if [ -n "$missing" ]; then
  for package in $missing; do
    echo "FAIL: Debian $codename: $package depends on $libraries, and $shown names it in no row"
  done
  echo "(each is a host told in docs/hosts.md, its package in the host's row, or a row of its own that says why it is none)"
  exit 1
fi
echo "Debian $codename: $(wc -l <"$work/dependents") packages depend on $libraries, each in $shown:" \
  "$(paste -sd' ' "$work/dependents")"
