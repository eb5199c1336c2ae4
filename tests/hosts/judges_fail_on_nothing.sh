#!/bin/sh
# Every judge fails on nothing: each program or script that reads a result
# and passes or fails it is fed an empty or a wrong input, and must fail
# and say what it missed. One row a judge's case:
#   NAME | COMMAND (run by sh, in the work folder) | words it must print
# (every row expects a failing exit status).
# Usage: judges_fail_on_nothing.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:-build}"
make_work
export build source judge="$TOVRIC_TESTS_DIR/judge_render"
bench=$build/bench/instruction_count
python=/usr/bin/python3
[ -x "$python" ] || python=python3

# The inputs: a render with no frames, one of silence, Input 1 alone (as a
# bypassed plugin passes it; channel 1 of the test signal), an
# empty folder, and a valgrind that simulates no branches whatever it is
# told.
"$python" - "$work" <<'PY'
import sys, wave
for name, frames in (("empty", 0), ("silence", 48000)):
    with wave.open("%s/%s.wav" % (sys.argv[1], name), "wb") as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(48000)
        w.writeframes(b"\0\0" * frames)
PY
"$judge" make "$work/signal.wav" >/dev/null
: >"$work/empty.raw"
mkdir "$work/empty"
mkdir "$work/bin"
valgrind=$(command -v valgrind || true)
cat >"$work/bin/valgrind" <<VALGRIND
#!/bin/sh
for a; do shift; [ "\$a" = --branch-sim=yes ] && a=--branch-sim=no; set -- "\$@" "\$a"; done
exec $valgrind "\$@"
VALGRIND
chmod +x "$work/bin/valgrind"
package_files="./usr/lib/lv2/tovric.lv2/manifest.ttl
./usr/share/doc/a-package/examples/tovric-filter-chain.conf
./usr/share/doc/a-package/examples/Tovric_probability_knob.pedalboard/
./usr/share/doc/a-package/examples/Tovric_probability_knob.pedalboard/manifest.ttl"
export package_files
# debian/control without lv2-dev, and with a <!nocheck> entry that no test
# job installs.
sed 's/, lv2-dev//' "$source/debian/control" >"$work/control-without"
sed 's/^\(Build-Depends:.*\)$/\1, no-such-tool <!nocheck>/' "$source/debian/control" >"$work/control-nocheck"

# Archives for the list of hosts, as apt reads them: one with a package
# of lilv that a program the list lacks depends on, one where the program
# depends on it as an alternative, one where its name holds a listed
# package's, one with the library alone, one with nothing, and one that
# cannot be reached; and an empty list. (And one whose programs the list
# names, which passes: below.)
for archive in lacks alternative within listed lone nothing; do
  mkdir "$work/$archive"
  echo "deb [trusted=yes] file:$work/$archive ./" >"$work/$archive.list"
done
stanza() { printf 'Package: %s\nVersion: 1\nArchitecture: %s\n%s\nDescription: x\n\n' "$1" "$(dpkg --print-architecture)" "$2"; }
stanza liblilv-0-0 "Source: lilv
Section: libs" | tee "$work/lone/Packages" >"$work/lacks/Packages"
stanza a-new-host "Depends: libc6, liblilv-0-0 (>= 0.24)" >>"$work/lacks/Packages"
for archive in alternative within listed; do cp "$work/lone/Packages" "$work/$archive/Packages"; done
stanza an-or-host "Depends: libc6, liblilv-0-0 | libfoo" >>"$work/alternative/Packages"
stanza jalv-next "Depends: liblilv-0-0" >>"$work/within/Packages"
stanza jalv "Depends: liblilv-0-0" >>"$work/listed/Packages"
stanza lv2file "Depends: liblilv-0-0 | libfoo" >>"$work/listed/Packages"
: >"$work/nothing/Packages"
echo "deb http://127.0.0.1:9/debian bookworm main" >"$work/unreachable.list"

# The list of hosts, and the release table with its ci moved off the
# release that the list's hosts name as walked.
mkdir -p "$work/tree/docs" "$work/tree/tests/hosts" "$work/tree/tests/docs" "$work/tree/cmake"
cp -R "$source/scripts" "$work/tree/"
cp "$source/docs/hosts.md" "$source/docs/hosts.txt" "$work/tree/docs/"
cp "$source/tests/docs/docs_hosts.sh" "$work/tree/tests/docs/"
cp "$source/tests/hosts/cases.txt" "$work/tree/tests/hosts/"
awk '/^# codename / { for (i = 2; i <= NF; i++) if ($i == "ci") c = i - 1 }
  !/^#/ && !/^skip/ && c && $c == "yes" { $c = "no" } { print }' "$source/cmake/debian-releases.txt" \
  >"$work/tree/cmake/debian-releases.txt"

# NAME  COMMAND  => WORDS
cat >"$work/cases" <<'CASES'
render_empty     "$judge" judge empty.wav                         => 0 of the signal's
render_silence   "$judge" judge silence.wav --find-start          => 0 of the signal's
render_exact     "$judge" judge silence.wav --exact-length        => FAIL: 48000 frames, the signal has
render_input1    "$judge" judge signal.wav                        => : FAIL
mirror_empty     "$judge" same empty.raw                          => 0 of
demands_empty    "$judge" demands empty.raw --no-specials          => 0 of 240000 frames
selection_none   "$python" "$source/debian/tests/selection" --check-cases empty.raw => no cases
branch_totals    PATH=$PWD/bin:$PATH sh "$source/scripts/instructions.sh" "$build" --judge => has no counts of: Bcm
bench_stream     "$build/bench/instruction_count" random --stream half => case 'random' runs the stream of 'half'
package_examples sh "$source/tests/support/same_lines.sh" package "$package_files" "$(echo "$package_files" | grep -v pedalboard)" => package lacks: ./usr/share/doc/a-package/examples/Tovric_probability_knob.pedalboard/
list_empty       sh "$source/tests/support/same_lines.sh" package "$package_files" "" => package is empty
pedalboard_empty "$python" "$source/tests/mod/pedalboard.py" empty "$TOVRIC_LV2_PATH/tovric.lv2" => names no pedalboard
pedalboard_nobundle "$python" "$source/tests/mod/pedalboard.py" "$source/docs/mod/Tovric_probability_knob.pedalboard" empty => describes no plugin
ports_empty      "$python" "$source/tests/docs/docs_ports.py" empty => describes no ports
shipped_empty    "$python" "$source/tests/docs/docs_shipped_values.py" "$TOVRIC_LV2_PATH/tovric.lv2" --pedalboard empty => knob/Control's value is 0 values, the guide says 0.5
build_depends    sh "$source/tests/release/release_build_depends.sh" control-without => holds too: lv2-dev
nocheck_depends  sh "$source/tests/release/release_build_depends.sh" control-nocheck => no-such-tool is <!nocheck>
empty_control    sh "$source/tests/release/release_build_depends.sh" empty => no empty
archive_lacks    sh "$source/tests/docs/docs_hosts_archive.sh" judged "$source/docs/hosts.txt" lacks.list => a-new-host depends on liblilv-0-0, and
archive_alternative sh "$source/tests/docs/docs_hosts_archive.sh" judged "$source/docs/hosts.txt" alternative.list => Debian judged: an-or-host depends on liblilv-0-0, and
archive_within   sh "$source/tests/docs/docs_hosts_archive.sh" judged "$source/docs/hosts.txt" within.list => jalv-next depends on liblilv-0-0, and
archive_lone     sh "$source/tests/docs/docs_hosts_archive.sh" judged "$source/docs/hosts.txt" lone.list => no package depends on liblilv-0-0
archive_empty    sh "$source/tests/docs/docs_hosts_archive.sh" judged "$source/docs/hosts.txt" nothing.list => has no library of lilv or suil
archive_unreachable sh "$source/tests/docs/docs_hosts_archive.sh" judged "$source/docs/hosts.txt" unreachable.list => its archive could not be read
archive_no_list  sh "$source/tests/docs/docs_hosts_archive.sh" judged empty.raw lacks.list => names no package
hosts_releases   sh tree/tests/docs/docs_hosts.sh ctest "$build" => docs/hosts.txt gives the releases
no_host_selected cd "$source" && ctest --preset arm-hosts -L "^no such label$" => No tests were found
CASES
export python TOVRIC_LV2_PATH
failed=0
rows=0
while IFS= read -r row; do
  name=${row%% *}
  command=${row#"$name"}
  command=${command%% => *}
  words=${row##* => }
  rows=$((rows + 1))
  skip=""
  case $name in
  branch_totals)
    [ -n "$valgrind" ] || skip="no valgrind"
    [ -x "$bench" ] || skip="no bench build"
    [ -n "$skip" ] || "$valgrind" -q --tool=none "$bench" floor >/dev/null 2>&1 ||
      skip="valgrind cannot run $bench (a sanitizer build?)" ;;
  bench_stream) [ -x "$bench" ] || skip="no bench build" ;;
  no_host_selected) [ "$build" = "$source/build" ] || skip="not the presets' build/" ;;
  # The case takes the walk's releases away; on testing (served early) the
  # list is held to those alone, so there is nothing left to fail on.
  hosts_releases)
    native=$(debian_release native 2>/dev/null) || skip="this machine names no Debian release"
    [ -n "$skip" ] || [ "$(debian_release served "$native")" != early ] ||
      skip="Debian $native is served early: the list holds its hosts to the walk's releases alone" ;;
  esac
  [ -z "$skip" ] || { echo "$name: skipped ($skip)"; continue; }
  status=0
  (cd "$work" && sh -c "$command") </dev/null >"$work/out.txt" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    verdict="FAIL (it passed)"
  elif ! grep -qF -- "$words" "$work/out.txt"; then
    verdict="FAIL (it did not say: $words)"
  else
    verdict="failed as it should ($status): $(grep -F -- "$words" "$work/out.txt" | head -n 1)"
  fi
  case $verdict in FAIL*) failed=1; sed 's/^/    /' "$work/out.txt" ;; esac
  echo "$name: $verdict"
done <"$work/cases"
[ $rows -gt 0 ] || { echo "FAIL: no cases"; exit 1; }
# The list read right passes an archive whose programs it names, one of
# them through an alternative.
if (cd "$work" && sh "$source/tests/docs/docs_hosts_archive.sh" judged "$source/docs/hosts.txt" listed.list) \
  </dev/null >"$work/out.txt" 2>&1 && grep -qF 'hosts.txt: jalv lv2file' "$work/out.txt"; then
  echo "archive_listed: passes as it should: $(tail -n 1 "$work/out.txt")"
else
  echo "archive_listed: FAIL (an archive of jalv and lv2file, which docs/hosts.txt names, does not pass)"
  sed 's/^/    /' "$work/out.txt"
  failed=1
fi
exit $failed
