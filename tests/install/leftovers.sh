#!/bin/sh
# Nothing left behind, and nothing taken that tovric did not make: on a copy
# of the source tree, with a HOME and a TMPDIR of its own, each row runs make
# targets as a user who is not root (as root: as nobody), then holds
# - the tree to what it held, but for the build folders (build, build-*);
# - TMPDIR to what it held;
# - HOME to what it held;
# - build/'s CMake cache to no absolute install folder.
# Rows: NAME | what HOME holds before (- nothing) | the work folders, in
# the build folders, that must be gone after (- none) | commands
# (release and check_release run as the user who runs the test, the others
# as one who is not root)
#   install          a HOME without ~/.lv2: make install makes it, and
#                    make uninstall removes it;
#   install_kept     a HOME with an empty ~/.lv2: make uninstall keeps it;
#   install_twice    make install beside another bundle of the URI (in
#                    LV2_PATH) warns, naming it;
#   install_lv2dir   LV2DIR=... make install, then cmake --install --prefix
#                    P installs into P (the cache kept no LV2DIR);
#   check            make check;
#   release          make release: its work folder (builds, staging
#                    roots) removed once it is done;
#   check_release    make check-release, its two release runs' work
#                    folders removed too.
# Usage: leftovers.sh SOURCE_DIR ROW   (--list: the rows)
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
rows='install        | -    | -                 | make install && make uninstall
install_kept     | .lv2 | -                 | make install && make uninstall
install_twice    | -    | -                 | LV2_PATH=$WORK/out/other make install && make uninstall
install_lv2dir   | -    | -                 | LV2DIR=$WORK/out/dest make install && cmake --install build --prefix $WORK/out/prefix >/dev/null && test -f $WORK/out/prefix/lib/lv2/tovric.lv2/manifest.ttl && LV2DIR=$WORK/out/dest make uninstall
check            | -    | -                 | make check
release          | -    | build/release-work | make release
check_release    | -    | build/check-release/a-work build/check-release/b-work | make check-release'
if [ "${1:-}" = --list ]; then
  echo "$rows" | cut -d'|' -f1 | tr -d ' '
  exit 0
fi
source=$(cd "${1:?usage: leftovers.sh SOURCE_DIR ROW}" && pwd)
name=${2:?usage: leftovers.sh SOURCE_DIR ROW}
row=$(echo "$rows" | awk -F'|' -v n="$name" '{ k = $1; gsub(/ /, "", k) } k == n')
[ -n "$row" ] || die "no row '$name'"
field() { echo "$row" | cut -d'|' -f"$1" | sed 's/^ *//; s/ *$//'; }
home_before=$(field 2) gone=$(field 3) commands=$(field 4)
# A make check inside make check would run these rows again.
[ -z "${TOVRIC_LEFTOVERS_NESTED:-}" ] || skip "inside a row of leftovers.sh"

make_work
chmod 0755 "$work"
mkdir -p "$work/home" "$work/tmp" "$work/tree" "$work/out"
[ "$home_before" = - ] || mkdir -p "$work/home/$home_before"
# The tree as it is, committed in a repository of its own (the release
# wants one), without its build folders.
tar -C "$source" --exclude='./build' --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$work/tree" -xf -
(cd "$work/tree" && git init -q && git add -A &&
  git -c user.name=tovric -c user.email=tovric@localhost commit -qm tree) ||
  { echo "FAIL: cannot commit the copy of the tree"; exit 1; }
# Another bundle of the URI, for install_twice.
mkdir -p "$work/out/other/tovric.lv2"
printf '<%s> a <http://lv2plug.in/ns/lv2core#Plugin> .\n' "$(sed -n 's/^set(TOVRIC_URI "\(.*\)".*/\1/p' "$source/CMakeLists.txt")" \
  >"$work/out/other/tovric.lv2/manifest.ttl"
as_user="env"
# The release is made as the user who runs the test: run directly, as
# packagers' tools run it, debian/rules wants root or fakeroot.
if [ "$(id -u)" -eq 0 ] && [ "$name" != check_release ] && [ "$name" != release ]; then
  need_command setpriv util-linux
  chown -R nobody:nogroup "$work/home" "$work/tmp" "$work/tree" "$work/out"
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups env"
fi
# Every path below DIR, relative, but for those matching the extended
# regular expression SPARE; "." always, so that no listing is empty.
listing() { # DIR SPARE
  (cd "$1" && find . -mindepth 1 | grep -Ev "$2" || true; echo .) | LC_ALL=C sort
}
tree_spare='^\./(build|build-[^/]*)(/|$)'
before_tree=$(listing "$work/tree" "$tree_spare")
before_tmp=$(listing "$work/tmp" '^$')
before_home=$(listing "$work/home" '^$')

status=0
# The rows judge what a command leaves, not what its suites skip: a copy of
# the tree has no folder of MOD's data beside it, and the rows skip inside
# a row. CI's TOVRIC_NO_SKIPS is for the outer suites alone.
(cd "$work/tree" && $as_user -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u TOVRIC_NO_SKIPS \
  HOME="$work/home" TMPDIR="$work/tmp" \
  WORK="$work" TOVRIC_LEFTOVERS_NESTED=1 sh -c "$commands") >"$work/log" 2>&1 || status=$?
same() { sh "$source/tests/support/same_lines.sh" "$@" || failed=1; }
failed=0
# On a failure, what the first failing test printed (a nested suite's
# output can be long), then the end of the log.
if [ $status -ne 0 ]; then
  first=$(grep -n -m 1 -E '\*\*\*(Failed|Timeout|Exception)' "$work/log" | cut -d: -f1)
  [ -z "$first" ] || { echo "the first failing test, in '$commands':"; sed -n "${first},$((first + 60))p" "$work/log"; echo ...; }
  tail -n 40 "$work/log"
  echo "FAIL: $commands (exit $status)"
  failed=1
fi
same "the source tree after '$commands'" "$before_tree" "$(listing "$work/tree" "$tree_spare")"
same "TMPDIR after '$commands'" "$before_tmp" "$(listing "$work/tmp" '^$')"
same "HOME after '$commands'" "$before_home" "$(listing "$work/home" '^$')"
if [ "$name" = install_twice ] && ! grep -q "another bundle of .* is installed, .*/out/other/tovric.lv2" "$work/log"; then
  echo "make install did not warn of the other bundle of the URI in $work/out/other"
  failed=1
fi
for path in $gone; do
  [ "$path" = - ] || [ ! -e "$work/tree/$path" ] || { echo "'$commands' left $path behind"; failed=1; }
done
cache=$work/tree/build/CMakeCache.txt
if [ -f "$cache" ]; then
  absolute=$(grep -E '^(LV2DIR|CMAKE_INSTALL_PREFIX)[:A-Z]*=' "$cache" | grep -F "$work" || true)
  [ -z "$absolute" ] || { echo "build/'s CMake cache keeps an install folder of this run: $absolute"; failed=1; }
fi
[ $failed -ne 0 ] || tail -n 3 "$work/log"
[ $failed -eq 0 ] || { echo "FAIL: $name: what is above"; exit 1; }
kept=""
[ "$home_before" = - ] || kept=" (HOME keeps its $home_before)"
echo "$name: '$commands' left nothing behind in the tree, TMPDIR or HOME$kept"
