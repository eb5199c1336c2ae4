#!/bin/sh
# install-deps.sh on a system without dpkg: it must go on when everything
# the jobs need is there, and name what is missing otherwise. The system is
# this one with dpkg-query hidden: a PATH of links to every other command.
# Then with dpkg, --check judging each status dpkg-query can give one
# package: only "install ok installed" is installed.
# Usage: install_deps_without_dpkg.sh SOURCE_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
script=${1:?usage: install_deps_without_dpkg.sh SOURCE_DIR}/scripts/install-deps.sh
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

# STATUS  VERDICT: cmake's status as dpkg-query gives it (- for a package
# it does not know: it fails), every other package installed.
mkdir "$work/with-dpkg"
failed=0
for row in "install ok installed|goes" "unknown ok not-installed|stops" "deinstall ok config-files|stops" \
  "install ok half-configured|stops" "install ok unpacked|stops" "-|stops"; do
  status_=${row%|*} verdict=${row#*|}
  cat >"$work/with-dpkg/dpkg-query" <<FAKE
#!/bin/sh
for last; do :; done
if [ "\$last" = cmake ]; then
  [ "$status_" != - ] || exit 1
  printf '%s' "$status_"
else
  printf '%s' "install ok installed"
fi
FAKE
  chmod 0755 "$work/with-dpkg/dpkg-query"
  result=goes
  message=$(PATH=$work/with-dpkg:$PATH sh "$script" --check build 2>&1) || result=stops
  if [ "$result" != "$verdict" ]; then
    echo "FAIL: cmake '$status_': it $result: $message"; failed=1
  elif [ "$result" = stops ] && ! echo "$message" | grep -q "^Missing Debian packages: cmake$"; then
    echo "FAIL: cmake '$status_': it stops, without naming cmake alone: $message"; failed=1
  else
    echo "with dpkg, cmake '$status_': it $result"
  fi
done
exit $failed
