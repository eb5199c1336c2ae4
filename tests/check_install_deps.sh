#!/bin/sh
# install-deps.sh on a system without dpkg: it must go on when everything
# the jobs need is there, and name what is missing otherwise. The system is
# this one with dpkg-query hidden: a PATH of links to every other command.
# Usage: check_install_deps.sh SOURCE_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
script=${1:?usage: check_install_deps.sh SOURCE_DIR}/scripts/install-deps.sh
make_work
bin=$work
for dir in /usr/local/bin /usr/bin /bin; do
  for cmd in "$dir"/*; do
    name=${cmd##*/}
    # A link that leads nowhere (a loop, say) is a name taken too.
    [ "$name" = dpkg-query ] || [ -e "$bin/$name" ] || [ -L "$bin/$name" ] || ln -s "$cmd" "$bin/$name"
  done
done

PATH=$bin sh "$script" test || { echo "FAIL: everything is installed, yet it stopped"; exit 1; }
rm "$bin/lv2file"
if message=$(PATH=$bin sh "$script" test 2>&1); then
  echo "FAIL: lv2file is missing, yet it went on"; exit 1
fi
case $message in
*lv2file*) echo "without dpkg: goes on when all is there, names what is missing: $message" ;;
*) echo "FAIL: the message does not name lv2file: $message"; exit 1 ;;
esac
