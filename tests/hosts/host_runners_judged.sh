#!/bin/sh
# Each family's runner (tests/hosts/run_FAMILY.sh) judged on a stand-in
# host: a copy of the runners, with a table of cases of its own, run with
# stand-ins for the host's programs first in PATH. The stand-in writes good
# output (the plugin's own render, by lv2apply), or does what a faulty host
# does: exits 1 after writing good output, writes output that is wrong in
# one sample, writes one channel too many, or writes nothing (for PipeWire,
# the recording is what the fault makes it). The runner must pass the good
# host and fail each fault, its last line naming what was wrong. A family
# without its stand-in fails the check, naming the family. Skipped
# (its declaration finds them) without lv2apply, or without sox's soxi, which the cli
# runner's judges of shape and length read the outputs with.
# Usage: host_runners_judged.sh BUILD_DIR
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
build_facts "${1:-build}"
make_work
# The copy of what the runners read, and a build folder of its own for their
# work folders (its facts are the build's).
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/tests/support" "$tree/docs/pipewire" "$work/build" "$work/bin"
cp "$source/scripts/lib.sh" "$tree/scripts/"
cp -r "$source/tests/hosts" "$tree/tests/"
cp "$source/tests/support/doc_block.sh" "$tree/tests/support/"
cp "$source/docs/hosts.md" "$tree/docs/"
cp "$source/docs/pipewire/tovric-filter-chain.conf" "$tree/docs/pipewire/"
cp "$build/tovric-build.env" "$work/build/"
bin=$work/bin
# A sanitizer build's module needs the sanitizer's runtime in the host.
STANDIN_PRELOAD=${TOVRIC_HOST_PRELOAD:-}
STANDIN_JUDGE=$TOVRIC_TESTS_DIR/judge_render STANDIN_URI=$TOVRIC_URI STANDIN_DIR=$work
export STANDIN_PRELOAD STANDIN_JUDGE STANDIN_URI STANDIN_DIR

# What every stand-in shares: the plugin's render of FILE into OUT by
# lv2apply, and OUT as the fault ($STANDIN_FAULT) makes it from GOOD.
cat >"$bin/standin-render" <<'EOF'
#!/bin/sh
# standin-render IN OUT: the plugin's render
set -eu
if [ -n "$STANDIN_PRELOAD" ]; then
  LD_PRELOAD=$STANDIN_PRELOAD ASAN_OPTIONS=detect_leaks=0 lv2apply -i "$1" -o "$2" "$STANDIN_URI" >/dev/null
else
  lv2apply -i "$1" -o "$2" "$STANDIN_URI" >/dev/null
fi
EOF
cat >"$bin/standin-fault" <<'EOF'
#!/bin/sh
# standin-fault GOOD OUT FRAME: OUT as the fault makes it (FRAME: a sample
# inside the signal)
set -eu
case $STANDIN_FAULT in
good | exit) cp "$1" "$2" ;;
sample) "$STANDIN_JUDGE" damage "$1" "$2" one "$3" >/dev/null ;;
channels) "$STANDIN_JUDGE" damage "$1" "$2" wide 0 >/dev/null ;;
nothing) ;;
esac
EOF

# The families' stand-ins: standin_FAMILY writes the stand-in programs into
# $fbin and prints the columns of its case after the family (label, hosts,
# needs, feed, judge, start).
standin_cli() {
  cat >"$fbin/standin-host" <<'EOF'
#!/bin/sh
# A host run on files: input.wav in, output.wav out.
set -eu
standin-render input.wav good.wav
standin-fault good.wav output.wav 24000
[ "$STANDIN_FAULT" != exit ] || exit 1
EOF
  echo "standin standin standin-host signal render standin-host"
}

standin_pipewire() {
  # The daemon, its clients and links as PipeWire lists them; the player
  # renders what it plays as the sink would, and the recorder records that.
  printf '#!/bin/sh\nexec sleep 600\n' >"$fbin/pipewire"
  cat >"$fbin/pw-cli" <<'EOF'
#!/bin/sh
[ "$1" != ls ] || printf '\tnode.name = "%s"\n' tovric_input tovric_output test_player test_recorder
EOF
  cat >"$fbin/pw-link" <<'EOF'
#!/bin/sh
case ${1:-} in
-l) for c in 0 1 2; do printf 'test_player:output_AUX%s\n  |-> tovric_input:playback_AUX%s\n' $c $c; done
    printf 'tovric_output:output_MONO\n  |-> test_recorder:input_MONO\n' ;;
-i) printf '%s\n' tovric_input:playback_AUX0 tovric_input:playback_AUX1 tovric_input:playback_AUX2 test_recorder:input_MONO ;;
-o) printf '%s\n' test_player:output_AUX0 test_player:output_AUX1 test_player:output_AUX2 tovric_output:output_MONO ;;
esac
EOF
  cat >"$fbin/pw-cat" <<'EOF'
#!/bin/sh
set -eu
for last; do :; done
case " $* " in
*" -p "*)
  standin-render "$last" "$STANDIN_DIR/played.tmp.wav"
  mv "$STANDIN_DIR/played.tmp.wav" "$STANDIN_DIR/played.wav"
  [ "$STANDIN_FAULT" != exit ] || exit 1
  ;;
*" -r "*)
  for _ in $(seq 300); do [ ! -f "$STANDIN_DIR/played.wav" ] || break; sleep 0.1; done
  standin-fault "$STANDIN_DIR/played.wav" "$last" 72000
  ;;
esac
EOF
  echo "standin standin pipewire,pw-cat stream stream by-hand doc:pipewire-play"
}

standin_gstreamer() {
  # GStreamer's lv2 plugin as it lists the fixtures by docs/hosts.md's
  # rule; the fault lists one more, gives the grouped Tovric two channels
  # in, or lists nothing.
  cat >"$fbin/gst-inspect-1.0" <<'EOF'
#!/bin/sh
case $1 in
--version) echo "GStreamer 1.22.0" ;;
lv2)
  [ "$STANDIN_FAULT" = nothing ] || for name in mono stereogroup threegroup tovric-grouped; do
    echo "  fixture-example-$name: $name"
  done
  [ "$STANDIN_FAULT" != sample ] || echo "  fixture-example-stereo: stereo"
  ;;
fixture-example-tovric-grouped)
  channels=3
  [ "$STANDIN_FAULT" != channels ] || channels=2
  printf 'Pad Templates:\n  SINK template: %s\n    Capabilities:\n      audio/x-raw\n               channels: %s\n' "'sink'" $channels
  printf '  SRC template: %s\n    Capabilities:\n      audio/x-raw\n               channels: 1\n' "'src'"
  ;;
esac
[ "$STANDIN_FAULT" != exit ] || exit 1
EOF
  cat >"$fbin/gst-launch-1.0" <<'EOF'
#!/bin/sh
echo "WARNING: erroneous pipeline: could not link audiotestsrc0 to fixture-example-tovric-grouped0"
exit 1
EOF
  echo "standin standin gst-inspect-1.0,gst-launch-1.0 fixtures rule -"
}

# FAMILY | what its runner's last line says for each fault: exit | sample |
# channels | nothing. A new family is a line here and its standin_FAMILY.
cat >"$work/families" <<'TABLE'
cli|the host exited 1|263999/264000 samples exact|FAIL: 2 channels, not the plugin's 1|FAIL: cannot read
pipewire|the player exited 1|263999/264000 samples exact|FAIL: 2 channels, not the plugin's 1|FAIL: cannot read
gstreamer|FAIL: gst-inspect-1.0 lv2 exited 1|FAIL: stereo (l,r in, l,r out): offered yes, the rule says no|FAIL: the grouped Tovric has 2 channels in and 1 out|FAIL: gst-inspect-1.0 lv2 lists no element
TABLE

# Whether FAMILY has its line and its stand-in; else says which it lacks.
covered() { # FAMILY
  row=$(grep "^$1|" "$work/families" || true)
  [ -n "$row" ] && command -v "standin_$1" >/dev/null 2>&1 && return 0
  echo "FAIL: the family $1 (tests/hosts/run_$1.sh) has no stand-in host here: add its line and standin_$1"
  return 1
}
failed=0
# Runs a family's runner on a case with the stand-ins of BIN first on PATH,
# the stand-in making FAULT, and judges it: exit 0 on good output, 1 on a
# fault, and the runner's last line holding WORDS.
judged_run() { # LABEL BIN FAMILY CASE FAULT WORDS LOG
  status=0
  PATH=$2:$bin:$PATH STANDIN_FAULT=$5 sh "$tree/tests/hosts/run_$3.sh" "$work/build" "$4" >"$7" 2>&1 ||
    status=$?
  last=$(tail -n 1 "$7")
  want=1
  [ "$5" != good ] || want=0
  if [ $status -eq $want ] && printf '%s\n' "$last" | grep -qF -- "$6"; then
    echo "pass  $1, $5: exit $status: $last"
  else
    echo "FAIL  $1, $5: exit $status (wanted $want), its last line without '$6':"
    sed 's/^/    /' "$7"
    failed=1
  fi
}
# A family added later, before its stand-in is.
if out=$(covered a-new-family); then
  echo "FAIL: a family without a stand-in passes"
  failed=1
else
  echo "pass  a family without its stand-in: $out"
fi
for runner in "$source"/tests/hosts/run_*.sh; do
  family=$(basename "$runner" .sh)
  family=${family#run_}
  covered "$family" || { failed=1; continue; }
  fbin=$work/bin-$family
  mkdir -p "$fbin"
  columns=$("standin_$family")
  chmod +x "$bin"/* "$fbin"/*
  {
    grep '^#' "$source/tests/hosts/cases.txt"
    echo "standin-$family $family $columns"
  } >"$tree/tests/hosts/cases.txt"
  n=1
  for fault in good exit sample channels nothing; do
    words=$(echo "$row" | cut -d'|' -f$n)
    n=$((n + 1))
    [ $fault != good ] || words=""
    rm -f "$work/played.wav"
    judged_run "$family" "$fbin" "$family" "standin-$family" "$fault" "$words" "$work/$family-$fault.log"
  done
done

# The cli runner's judges of shape and length, on the cli stand-in host
# (which leaves good.wav beside its output): each passes good output and
# fails the faults it can see. JUDGE | FAULT | the runner's last line says
[ -d "$work/bin-cli" ] || { echo "FAIL: no cli stand-in to judge the cli runner's judges on"; exit 1; }
while IFS='|' read -r judge fault words; do
  {
    grep '^#' "$source/tests/hosts/cases.txt"
    echo "standin-judge cli standin standin standin-host signal $judge standin-host"
  } >"$tree/tests/hosts/cases.txt"
  judged_run "cli judge $judge" "$work/bin-cli" cli standin-judge "$fault" "$words" "$work/judge.log"
done <<'CASES'
shape:1x312000:good.wav:output.wav|good|2 of 2 outputs of 1 channel(s), 312000 frames
shape:1x312000:good.wav:output.wav|channels|1 of 2 outputs of 1 channel(s), 312000 frames
shape:1x312000:good.wav:output.wav|nothing|1 of 2 outputs of 1 channel(s), 312000 frames
frames:1x312000|good|output.wav of channels x frames 1x312000
frames:1x312000|channels|output.wav of channels x frames 2x312000, not 1x312000
frames:1x312000|nothing|output.wav of channels x frames none, not 1x312000
CASES
exit $failed
