#!/bin/sh
# The guards at their edges, a table of cases each:
#   presets      scripts/need-presets.sh (with lib.sh's presets_cmake, which
#                reads CMakePresets.json) against an installed CMake, and
#                CMakeLists.txt's check that the presets ask no less than
#                cmake_minimum_required: minors of one and three digits
#                (3.9, 3.100), a new major (4.0), and each release's own
#                CMake, which must pass where the release is served from
#                source and stop make where it is served by its package;
#   work         lib.sh's make_work and at_exit, under a TMPDIR and a HOME
#                holding a space, an apostrophe and a %: the folder is made
#                in TMPDIR and removed however the script ends (exit, a
#                status, set -e, TERM; not an interrupt, which a shell
#                started in the background may not trap), and every command
#                given to at_exit runs, the last given first;
#   build_owner  the Makefile's guard against a build folder that another
#                user owns (readable, not writable; a CMakeCache.txt not
#                writable): make stops with its message and runs no CMake;
#                a folder of one's own passes (as root, as the user nobody,
#                on a copy of the tree).
#   pedalboard   docs_shipped_values.py, on copies of the shipped
#                pedalboard with one checked value changed to one that no
#                other field holds: exactly that value's row fails, so a
#                row that reads another field (both 0, say) fails;
#   userland_cache  scripts/debian-userland.sh's cache, with an apt that
#                fetches nothing: a row of the release table changed with a
#                warm cache (a package more, another qemu package, a wrong
#                emulator's name) is fetched again, or fails, and never
#                served from what an earlier run fetched.
# Usage: guards.sh PART [BUILD_DIR]
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
part=${1:?usage: guards.sh presets|work|build_owner|pedalboard|userland_cache [BUILD_DIR]}
make_work
chmod 0755 "$work"
failed=0
cases=0
pass() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; failed=1; }

# The tree's files that a part needs, copied: the copy's scripts find the
# copy as their tree.
copy_tree() { # DIR
  mkdir -p "$1"
  tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$1" -xf -
}

# A CMake that says it is VERSION and does nothing else; CALLS logs the
# rest of its calls.
fake_cmake() { # DIR VERSION
  mkdir -p "$1"
  cat >"$1/cmake" <<FAKE
#!/bin/sh
[ "\$1" = --version ] && { echo "cmake version $2"; exit 0; }
echo "cmake \$*" >>"$1/calls"
FAKE
  chmod 0755 "$1/cmake"
}

presets_json() { # DIR MAJOR.MINOR: the copy's presets ask for it
  major=${2%%.*} minor=${2#*.}
  sed -i "s/\"cmakeMinimumRequired\": *{\"major\": *[0-9]*, *\"minor\": *[0-9]*/\"cmakeMinimumRequired\": {\"major\": $major, \"minor\": $minor/" \
    "$1/CMakePresets.json"
  grep -q "\"major\": $major, \"minor\": $minor" "$1/CMakePresets.json" ||
    die "CMakePresets.json's cmakeMinimumRequired is not where this test looks"
}

case $part in
presets)
  tree=$work/tree
  copy_tree "$tree"
  own=$(presets_cmake)
  # PRESETS  CMAKE  VERDICT: need-presets.sh in a tree whose presets ask for
  # PRESETS, with an installed CMake CMAKE (patch level 1).
  {
    echo "$own 3.9 fail"
    echo "$own 3.100 pass"
    echo "$own 4.0 pass"
    echo "$own $own pass"
    echo "3.100 $own fail"
    echo "3.9 $own pass"
    echo "4.0 3.100 fail"
    echo "3.100 4.0 pass"
    echo "3.100 3.100 pass"
    echo "3.100 3.99 fail"
    # Each release's own CMake against the presets: source where make runs.
    for codename in $(debian_release list); do
      cmake_=$(debian_release cmake "$codename")
      [ "$cmake_" != - ] || continue
      case $(debian_release served "$codename") in
      source) echo "$own $cmake_ pass $codename" ;;
      package) echo "$own $cmake_ fail $codename" ;;
      esac
    done
  } >"$work/cases"
  cp "$tree/CMakePresets.json" "$work/presets.json"
  while read -r presets have verdict release; do
    cases=$((cases + 1))
    cp "$work/presets.json" "$tree/CMakePresets.json"
    presets_json "$tree" "$presets"
    rm -rf "${work:?}/bin"
    fake_cmake "$work/bin" "$have.1"
    what="presets $presets, CMake $have"
    [ -z "$release" ] || what="$what (Debian $release's)"
    status=0
    PATH=$work/bin:$PATH sh "$tree/scripts/need-presets.sh" >"$work/out" 2>&1 || status=$?
    if [ "$verdict" = pass ]; then
      [ $status -eq 0 ] && pass "$what: make goes on" || { cat "$work/out"; fail "$what: make stopped"; }
    elif [ $status -eq 0 ]; then
      fail "$what: make went on"
    elif grep -qF "need CMake $presets or later" "$work/out" &&
      grep -qF "this machine has CMake $have" "$work/out"; then
      pass "$what: make stops: $(head -n 1 "$work/out")"
    else
      cat "$work/out"; fail "$what: make stopped without naming CMake $presets and $have"
    fi
  done <"$work/cases"
  # PRESETS  VERDICT: CMakeLists.txt configured with this machine's CMake in
  # a tree whose presets ask for PRESETS; it needs 3.18 (cmake_minimum_required).
  cmake_have=$(cmake --version | sed -n 's/^cmake version \([0-9]*\.[0-9]*\).*/\1/p')
  for row in "3.9 fail" "3.17 fail" "3.18 pass" "3.100 pass" "4.0 pass" "$own pass"; do
    presets=${row% *} verdict=${row#* }
    cases=$((cases + 1))
    cp "$work/presets.json" "$tree/CMakePresets.json"
    presets_json "$tree" "$presets"
    rm -rf "$work/configured"
    status=0
    cmake -S "$tree" -B "$work/configured" >"$work/out" 2>&1 || status=$?
    what="CMakeLists.txt, presets $presets, CMake $cmake_have"
    if [ "$verdict" = pass ]; then
      [ $status -eq 0 ] && pass "$what: configures" || { cat "$work/out"; fail "$what: does not configure"; }
    elif [ $status -eq 0 ]; then
      fail "$what: configures"
    elif grep -qF "CMakePresets.json asks for CMake $presets, less than" "$work/out"; then
      pass "$what: stops: $(grep -F "asks for CMake" "$work/out" | head -n 1 | sed 's/^ *//')"
    else
      cat "$work/out"; fail "$what: stopped, but not on the presets"
    fi
  done
  ;;

work)
  # The script: make_work, a file in the folder, two at_exit commands that
  # write into HOME, then it ends as ENDING says.
  cat >"$work/script" <<'SCRIPT'
set -eu
at_exit 'echo first >>"$HOME/order"'
make_work
printf '%s\n' "$work" >"$HOME/made"
: >"$work/a file"
at_exit 'echo last >>"$HOME/order"'
case $ENDING in
exit) exit 0 ;;
status) exit 3 ;;
errexit) false ;;
term) kill -TERM $$; sleep 5 ;;
esac
SCRIPT
  # DIR NAME  ENDING  STATUS: TMPDIR and HOME are folders of that name.
  for name in "a space" "it's" "100%" "Zoë d'Arc 100%"; do
    for ending in "exit 0" "status 3" "errexit 1" "term 143"; do
      cases=$((cases + 1))
      how=${ending% *} want=${ending#* }
      top="$work/cases/$cases"
      mkdir -p "$top/tmp/$name" "$top/home/$name"
      tmp="$top/tmp/$name" home="$top/home/$name"
      status=0
      # The script as a file of the tree: lib.sh finds the tree from $0.
      TMPDIR=$tmp HOME=$home ENDING=$how sh -c '. "$(dirname "$0")/../scripts/lib.sh"; . "$1"' \
        "$source/tests/guard-script" "$work/script" >"$top/out" 2>&1 </dev/null || status=$?
      what="'$name', $how"
      made=$(cat "$home/made" 2>/dev/null || true)
      order=$(tr '\n' ' ' 2>/dev/null <"$home/order" || true)
      if [ $status -ne "$want" ]; then
        cat "$top/out"; fail "$what: exit $status, not $want"
      elif [ -z "$made" ] || [ "${made#"$tmp"/tovric.}" = "$made" ]; then
        fail "$what: the work folder '$made' is not in TMPDIR '$tmp'"
      elif [ -e "$made" ]; then
        fail "$what: the work folder is left: $(ls -A "$made" | tr '\n' ' ')"
      elif [ "$order" != "last first " ]; then
        fail "$what: the at_exit commands ran as '$order', not 'last first'"
      elif [ -n "$(ls -A "$tmp")" ]; then
        fail "$what: TMPDIR holds $(ls -A "$tmp" | tr '\n' ' ')"
      else
        pass "$what: exit $status, the folder made in TMPDIR and removed, at_exit's commands run"
      fi
    done
  done
  ;;

build_owner)
  tree=$work/tree
  copy_tree "$tree"
  fake_cmake "$work/bin" "$(presets_cmake).1"
  as_user="env"
  if [ "$(id -u)" -eq 0 ]; then
    need_command setpriv util-linux
    chown -R nobody:nogroup "$tree" "$work/bin"
    as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups env"
    mine=nobody
  else
    mine=$(id -un)
  fi
  owner=$(id -un)
  # CASE  WHAT MAKE DOES: build/ as the case makes it, then make build as
  # the user (root's folder, or one the user may not write, not being root).
  for row in "theirs build/ stops" "theirs_cache build/CMakeCache.txt stops" "mine build/ goes"; do
    # shellcheck disable=SC2086 # the case, the path make names and the verdict are words
    set -- $row
    case_=$1 path=$2 verdict=$3
    cases=$((cases + 1))
    rm -rf "$tree/build" "$work/bin/calls"
    mkdir "$tree/build"
    case $case_ in
    theirs)
      # Another user's folder, readable by all (as root makes it).
      chmod 0755 "$tree/build"
      [ "$(id -u)" -eq 0 ] || chmod 0555 "$tree/build" ;;
    theirs_cache)
      : >"$tree/build/CMakeCache.txt"
      chmod 0644 "$tree/build/CMakeCache.txt"
      if [ "$(id -u)" -eq 0 ]; then chown nobody:nogroup "$tree/build"; else chmod 0444 "$tree/build/CMakeCache.txt"; fi ;;
    mine)
      [ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$tree/build" ;;
    esac
    status=0
    (cd "$tree" && $as_user -u MAKEFLAGS -u MFLAGS -u MAKELEVEL HOME="$work" PATH="$work/bin:$PATH" \
      make build) >"$work/out" 2>&1 </dev/null || status=$?
    what="build/ $case_ ($(stat -c '%U %A' "$tree/build"), make as $mine)"
    if [ "$verdict" = goes ]; then
      if [ $status -eq 0 ] && grep -q -- '--preset plugin' "$work/bin/calls" 2>/dev/null; then
        pass "$what: make goes on to CMake"
      else
        cat "$work/out"; fail "$what: make stopped (exit $status)"
      fi
    elif [ $status -eq 0 ]; then
      fail "$what: make went on"
    elif [ -s "$work/bin/calls" ]; then
      fail "$what: make stopped, but after running $(head -n 1 "$work/bin/calls")"
    elif grep -qF "make: $path belongs to $owner, not to you" "$work/out" &&
      grep -qF "Remove it (sudo rm -rf build)" "$work/out"; then
      pass "$what: make stops: $(head -n 1 "$work/out")"
    else
      cat "$work/out"; fail "$what: make stopped without the guard's message"
    fi
  done
  ;;

pedalboard)
  build_facts "${2:?usage: guards.sh pedalboard BUILD_DIR}"
  python=/usr/bin/python3
  [ -x "$python" ] || python=python3
  shipped=$source/docs/mod/Tovric_probability_knob.pedalboard
  # ROW | SUBJECT FROM TO: the row that must fail alone, when the value
  # FROM of SUBJECT's line (a port's ingen:value, or a block's enabled)
  # becomes TO, which no other field of the pedalboard holds.
  cat >"$work/cases" <<'CASES'
knob/Control's value                 | <knob/Control>           0.5  0.0625
knob/Smoothing's value (off)         | <knob/Smoothing>         0.0  0.125
knob_to_audio/level's value          | <knob_to_audio/level>    1.0  0.25
knob_to_audio/dc_block's value (off) | <knob_to_audio/dc_block> 0.0  0.375
knob bypassed (:bypass)              | <knob/:bypass>           0    0.5625
knob_to_audio bypassed (:bypass)     | <knob_to_audio/:bypass>  0    0.625
tovric bypassed (:bypass)            | <tovric/:bypass>         0    0.6875
knob enabled                         | <knob>                   true false
knob_to_audio enabled                | <knob_to_audio>          true false
tovric enabled                       | <tovric>                 true false
CASES
  while IFS= read -r line; do
    cases=$((cases + 1))
    row=$(echo "${line%%|*}" | sed 's/ *$//')
    # shellcheck disable=SC2086 # the subject, the old and the new value are words
    set -- ${line#*|}
    subject=$1 from=$2 to=$3
    copy="$work/$cases/Tovric_probability_knob.pedalboard"
    mkdir -p "$work/$cases"
    cp -r "$shipped" "$copy"
    ttl=$copy/Tovric_probability_knob.ttl
    # A port's value is on its own line; a block's enabled is in the block
    # that the subject's line opens, up to its first line that ends in '.'.
    awk -v subject="$subject" -v from="$from" -v to="$to" '
      index($0, subject) == 1 { inside = 1 }
      inside && sub("ingen:(value|enabled) " from " ", "&") {
        sub("ingen:(value|enabled) " from " ", "ingen:" ($0 ~ /enabled/ ? "enabled " : "value ") to " ")
        inside = 0; changed = 1 }
      inside && / \.$/ { inside = 0 }
      { print }
      END { if (!changed) exit 1 }' "$shipped/Tovric_probability_knob.ttl" >"$ttl" ||
      die "the pedalboard has no $subject with $from"
    status=0
    PYTHONPATH=$source/scripts PYTHONDONTWRITEBYTECODE=1 "$python" "$source/tests/docs/docs_shipped_values.py" \
      "$TOVRIC_LV2_PATH/tovric.lv2" --pedalboard "$copy" >"$work/out" 2>&1 || status=$?
    failing=$(grep '^FAIL' "$work/out" || true)
    what="$subject $from -> $to"
    if [ $status -eq 0 ]; then
      fail "$what: the check passes"
    elif [ "$(echo "$failing" | wc -l)" -ne 1 ] || ! echo "$failing" | grep -qF ": $row is "; then
      cat "$work/out"; fail "$what: not the row '$row' alone fails"
    else
      pass "$what: $failing"
    fi
  done <"$work/cases"
  ;;
userland_cache)
  # debian-userland.sh with an apt, apt-cache and dpkg-deb that fetch
  # nothing: each logs its call, apt "downloads" empty files, and the qemu
  # package holds the emulators that the table names now, so that a name
  # changed to a wrong one cannot be unpacked.
  tree=$work/tree
  copy_tree "$tree"
  table=$tree/cmake/debian-releases.txt
  codename=$(debian_release native)
  name=$(processor where arm_hosts yes | head -n 1)
  [ -n "$name" ] || die "no processor is arm_hosts yes (cmake/processors.txt)"
  emulator=$(processor emulator "$name")
  program=$(debian_release qemu_static "$codename" | sed "s/@/$emulator/")
  [ "$program" != - ] || skip "Debian $codename pins no userland"
  mkdir -p "$work/bin" "$work/qemu/usr/bin"
  : >"$work/qemu/usr/bin/$program"
  chmod 0755 "$work/qemu/usr/bin/$program"
  tar -C "$work/qemu" -cf "$work/qemu.tar" ./usr/bin
  cat >"$work/bin/apt-get" <<FAKE
#!/bin/sh
echo "apt-get \$*" >>"$work/calls"
case " \$* " in
*" indextargets "*) echo "http://archive.invalid/debian $codename"; exit 0 ;;
*" update "*) exit 0 ;;
esac
words=\$(echo "\$*" | sed 's/.* install //; s/.* download //' | tr ' ' '\n' | grep -v '^-')
case " \$* " in
*" --print-uris "*) for p in \$words; do echo "'http://archive.invalid/\$p.deb' \${p}_1_$name.deb 1000 SHA256:0"; done ;;
*" download "*) for p in \$words; do : >"\${p}_1_$name.deb"; done ;;
esac
FAKE
  cat >"$work/bin/apt-cache" <<FAKE
#!/bin/sh
for last; do :; done
echo "Package: \$last"
FAKE
  cat >"$work/bin/dpkg-deb" <<FAKE
#!/bin/sh
echo "dpkg-deb \$*" >>"$work/calls"
cat "$work/qemu.tar"
FAKE
  chmod 0755 "$work/bin/"*
  cp "$table" "$work/table"
  # CHANGE  VERDICT: the row changed by CHANGE (an awk program on the
  # release's row), run on the cache as the case before it left it.
  # fetch: apt is called; cached: it is not, and the cache serves; fail:
  # the script fails (and nothing passes on the cache).
  column() { grep '^# codename ' "$work/table" | tr -s ' ' '\n' | grep -v '^#$' | grep -nx "$1" | cut -d: -f1; }
  userland=$(column userland) qemu_static=$(column qemu_static) qemu=$(column qemu)
  {
    echo "cold|-|fetch"
    echo "warm|-|cached"
    echo "a package more|\$$userland = \$$userland \",libextra1\"|fetch"
    echo "warm again|\$$userland = \$$userland \",libextra1\"|cached"
    echo "another qemu package|\$$userland = \$$userland \",libextra1\"; \$$qemu = \"qemu-other\"|fetch"
    echo "a wrong emulator name|\$$qemu_static = \"@-wrong\"|fail"
    echo "the table as it was|-|fetch"
  } >"$work/cases"
  while IFS='|' read -r what change verdict; do
    cases=$((cases + 1))
    if [ "$change" = - ]; then
      cp "$work/table" "$table"
    else
      awk -v name="$codename" "\$1 == name { $change } { print }" "$work/table" >"$table"
      ! cmp -s "$work/table" "$table" || die "the case '$what' changes no row"
    fi
    rm -f "$work/calls"
    status=0
    PATH=$work/bin:$PATH TOVRIC_USERLAND_CACHE=$work/cache sh "$tree/scripts/debian-userland.sh" "$name" \
      >"$work/out" 2>&1 || status=$?
    fetched=no
    grep -q '^apt-get .*--print-uris' "$work/calls" 2>/dev/null && fetched=yes
    checked=0
    PATH=$work/bin:$PATH TOVRIC_USERLAND_CACHE=$work/cache sh "$tree/scripts/debian-userland.sh" --check \
      "$name" >/dev/null 2>&1 || checked=$?
    case $verdict/$status/$fetched/$checked in
    fetch/0/yes/0) pass "$what: fetched: $(tail -n 1 "$work/out")" ;;
    cached/0/no/0) pass "$what: served from the cache: $(tail -n 1 "$work/out")" ;;
    fail/[1-9]*/*/[1-9]*) pass "$what: fails (exit $status), and the cache does not serve it" ;;
    *) cat "$work/out"; fail "$what: exit $status, apt called: $fetched, --check: $checked (want: $verdict)" ;;
    esac
  done <"$work/cases"
  ;;
*) die "no part '$part'" ;;
esac
[ $cases -gt 0 ] || { echo "FAIL: no cases"; exit 1; }
exit $failed
