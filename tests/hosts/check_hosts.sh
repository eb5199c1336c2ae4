#!/bin/sh
# tovric in a Linux host that loads LV2 beyond lilv's own tools, run as its
# users run it, its output judged by judge_render (the test signal and its
# judge, tests/support/test_signal.hpp). HOST is one of:
# - lilv-tools: docs/hosts.md's lv2apply, lv2file and lv2proc commands;
# - ecasound: file to file;
# - ecasound-two-channels: a two-channel file, which leaves the probability
#   unconnected (it must not crash);
# - ffmpeg: FFmpeg's lv2 filter;
# - pipewire-wireplumber, pipewire-alone: PipeWire's filter-chain with the
#   sink file that docs/pipewire ships, on a private headless daemon with a
#   dummy driver, linked by WirePlumber (on a private D-Bus), or without a
#   session manager, the ports configured and linked by hand;
# - pipewire-without-plugin: the daemon starts with the sink file and no
#   plugin to load, without the sink.
# Every server started here is ended here. Exits 77 (skipped) when the host
# is not installed.
# Usage: check_hosts.sh BUILD_DIR HOST, or check_hosts.sh --list (the
# hosts, one a line: tests/CMakeLists.txt makes a test of each)
set -eu
hosts="lilv-tools ecasound ecasound-two-channels ffmpeg pipewire-wireplumber pipewire-alone
  pipewire-without-plugin"
if [ "${1:-}" = --list ]; then
  printf '%s\n' $hosts
  exit 0
fi
host=${2:?usage: check_hosts.sh BUILD_DIR HOST}
case " $(echo $hosts) " in
*" $host "*) ;;
*) echo "check_hosts.sh: no host '$host' (the hosts: $(echo $hosts))" >&2; exit 2 ;;
esac
build=$(cd "${1:-build}" && pwd)
. "$build/tovric-build.env"
source=$(cd "$(dirname "$0")/../.." && pwd)
judge=$TOVRIC_TESTS_DIR/judge_render
uri=$TOVRIC_URI
work=$build/hosts/$host
rm -rf "$work"
mkdir -p "$work"
# The build's bundle and LV2's core data, never the machine's plugins.
export LV2_PATH=$TOVRIC_LV2_PATH:$TOVRIC_LV2_DATA_PATH

# A command block of docs/hosts.md, as the reader runs it.
doc() { sh "$source/tests/support/doc_block.sh" "$source/docs/hosts.md" "$1"; }
need() { # COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 || { echo "skipped: $1 is not installed (Debian package $2)"; exit 77; }
}
[ -x "$judge" ] || { echo "check_hosts.sh: no $judge (make build)" >&2; exit 2; }

# The judgement of OUT when the run before it succeeded, else its failure.
judge_run() { # STATUS NAME OUT LOG [JUDGE OPTIONS]
  status=$1 name=$2 out=$3 log=$4
  shift 4
  [ "$status" -ne 0 ] || "$judge" judge "$out" "$@" >>"$log" 2>&1 || status=1
  report "$status" "$name" "$log"
}
# The line of a judged run (pass when STATUS is 0), ending with $note; the
# log, too, when it failed. Exits with the verdict.
note=""
report() { # STATUS NAME LOG
  line=$(grep 'samples exact' "$3" 2>/dev/null | tail -n 1)
  [ -n "$line" ] || line="no judgement"
  if [ "$1" -eq 0 ]; then
    printf '%-36s pass  %s%s\n' "$2" "$line" "$note"
    exit 0
  fi
  cat "$3"
  printf '%-36s FAIL  %s%s (log: %s)\n' "$2" "$line" "$note" "$3"
  exit 1
}

case $host in
lilv-tools)
  need lv2apply lilv-utils
  need lv2file lv2file
  need lv2proc lv2proc
  need sox sox
  # docs/hosts.md's own commands, in its folder: five seconds of three
  # files made by sox, run through each of the three hosts, each of which
  # must write its one channel of every frame.
  log=$work/lilv-tools.log
  status=0
  (cd "$work" && timeout 120 sh -eu -c "$(doc lilv-tools)") </dev/null >"$log" 2>&1 || status=1
  for out in output.wav output-lv2file.wav output-lv2proc.wav; do
    shape=$(soxi -c "$work/$out" 2>/dev/null)x$(soxi -s "$work/$out" 2>/dev/null) || true
    echo "$out: channels x frames $shape" >>"$log"
    [ "$shape" = 1x240000 ] || status=1
  done
  verdict=pass
  [ $status -eq 0 ] || { cat "$log"; verdict=FAIL; }
  printf '%-36s %s  %s\n' "lv2apply, lv2file, lv2proc (hosts.md)" "$verdict" \
    "$(grep -c '1x240000' "$log") of 3 outputs of 1 channel, 240000 frames"
  [ $verdict = pass ]
  exit 0
  ;;
ecasound)
  need ecasound ecasound
  # docs/hosts.md's own command, in its folder: input.wav to output.wav.
  # Its file output clamps to [-1, 1] and flushes subnormals, so no
  # special values here.
  "$judge" make "$work/input.wav" --silence 48000 --no-specials
  log=$work/ecasound.log
  status=0
  (cd "$work" && timeout 120 sh -eu -c "$(doc ecasound)") </dev/null >"$log" 2>&1 || status=1
  judge_run $status "ecasound (3-channel file)" "$work/output.wav" "$log" --no-specials
  ;;
ecasound-two-channels)
  need ecasound ecasound
  need sox sox
  # Two channels for three inputs: ecasound leaves the probability
  # unconnected, and tovric skips those blocks rather than crash it.
  sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/two.wav" synth 1 sine 440 sine 660 2>/dev/null
  log=$work/ecasound-two.log
  status=0
  timeout 120 ecasound -q -f:f32_le,1,48000 -i "$work/two.wav" -o "$work/ecasound-two.wav" \
    -elv2:"$uri" >"$log" 2>&1 || status=$?
  frames=$(soxi -s "$work/ecasound-two.wav" 2>/dev/null || echo 0)
  verdict=pass
  [ "$status" -eq 0 ] && [ "$frames" -eq 48000 ] || { cat "$log"; verdict=FAIL; }
  printf '%-36s %s  exit status %s, %s of 48000 frames\n' "ecasound (2-channel file)" \
    "$verdict" "$status" "$frames"
  [ $verdict = pass ]
  exit 0
  ;;
ffmpeg)
  need ffmpeg ffmpeg
  need sox sox
  # docs/hosts.md's own commands, in its folder: input.wav to output.wav,
  # then the three channels as mono files, in1.wav, in2.wav and p.wav
  # (without the special values, which sox changes; it clamps the
  # probability to [-1, 1], which keeps its meaning), to output.wav again.
  "$judge" make "$work/input.wav" --silence 48000
  log=$work/ffmpeg.log
  status=0
  (cd "$work" && timeout 120 sh -eu -c "$(doc ffmpeg)") </dev/null >"$log" 2>&1 || status=1
  [ $status -ne 0 ] || "$judge" judge "$work/output.wav" >>"$log" 2>&1 || status=1
  [ $status -eq 0 ] || report $status "FFmpeg lv2 filter" "$log"
  rm -f "$work/output.wav"
  "$judge" make "$work/input.wav" --silence 48000 --no-specials
  for file in "1 in1" "2 in2" "3 p"; do
    set -- $file
    sox -V1 "$work/input.wav" -e floating-point -b 32 "$work/$2.wav" remix "$1" || status=1
  done
  (cd "$work" && timeout 120 sh -eu -c "$(doc ffmpeg-amerge)") </dev/null >>"$log" 2>&1 || status=1
  judge_run $status "FFmpeg lv2 filter (its two commands)" "$work/output.wav" "$log" --no-specials
  ;;
esac

# PipeWire, with or without WirePlumber.
need pipewire pipewire
need pw-cat pipewire-bin
# One second of silence after the signal: a stream keeps its last blocks
# in flight, and loses them when it ends. One before it, while the player's
# three channels are linked one after the other: until the last link is
# made, the channels that are linked carry silence, which gives silence
# whichever inputs the plugin has.
lead_in=48000
"$judge" make "$work/in.wav" --lead-in $lead_in --silence 48000
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Servers come up slowly on a busy machine: a generous wait, polled.
wait_until() { # COMMAND... (true within 30 s)
  deadline=$(( $(now_ms) + 30000 ))
  until "$@"; do
    [ "$(now_ms)" -lt $deadline ] || return 1
    sleep 0.1
  done
}
# The player started at START_MS: its links must all be made before half the
# lead-in has played, else the run is made again (status 3).
linked_in_time() { # START_MS
  for _ in $(seq 100); do
    [ "$(pw-link -l 2>/dev/null | grep -c '|-> tovric_input:playback_')" -eq 3 ] && break
    kill -0 "$player" 2>/dev/null || { echo "the player ended before its links were made"; return 1; }
    sleep 0.02
  done
  took=$(( $(now_ms) - $1 ))
  echo "the player's links made in $took ms"
  [ $took -le $(( lead_in * 1000 / 48000 / 2 )) ] || return 3
}
pids=""
dbus_pid=""
runtimes=""
stop_servers() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  pids=""
  [ -z "$dbus_pid" ] || kill "$dbus_pid" 2>/dev/null || true
  dbus_pid=""
  for dir in $runtimes; do rm -rf "$dir"; done
  runtimes=""
}
trap stop_servers EXIT INT TERM

# A daemon of its own: its runtime folder, its configuration (the test
# daemon's, plus the sink file that users install) and nothing else.
start_pipewire() { # NAME [without-sink]
  pw=$work/pipewire-$1
  mkdir -p "$pw/conf/pipewire-headless.conf.d" "$pw/state"
  # The runtime folder holds the daemon's sockets, whose paths may not pass
  # 107 bytes: a short one of its own, not the build folder's (a checkout
  # deep in a home named at length would be refused).
  runtime=$(mktemp -d /tmp/tovric-pw.XXXXXX)
  chmod 0700 "$runtime"
  runtimes="$runtimes $runtime"
  cp "$source/tests/hosts/pipewire-headless.conf" "$pw/conf/"
  cp "$source/docs/pipewire/tovric-filter-chain.conf" "$pw/conf/pipewire-headless.conf.d/"
  export XDG_RUNTIME_DIR=$runtime PIPEWIRE_RUNTIME_DIR=$runtime
  PIPEWIRE_CONFIG_DIR=$pw/conf pipewire -c pipewire-headless.conf >"$pw/pipewire.log" 2>&1 &
  pids="$pids $!"
  wait_until daemon_up || { cat "$pw/pipewire.log"; return 1; }
  [ "${2:-}" != without-sink ] || return 0
  # The filter-chain loads the plugin when the daemon starts.
  wait_until node_exists tovric_input || { cat "$pw/pipewire.log"; return 1; }
}
daemon_up() { timeout 5 pw-cli info 0 >/dev/null 2>&1; }
node_exists() { timeout 5 pw-cli ls Node 2>/dev/null | grep -q "node.name = \"$1\""; }
has_ports() { [ -n "$(ports_of "$1" "$2")" ]; } # NODE -i|-o
ports_of() { pw-link "$2" 2>/dev/null | grep "^$1:" || true; } # NODE -i|-o

# The user's command that plays a file into the sink, docs/hosts.md's own
# block; the sink file's comment gives the same command.
play_block=$(sh "$source/tests/support/doc_block.sh" "$source/docs/hosts.md" pipewire-play 2>&1) ||
  { echo "$play_block"; exit 1; }
# Plays the signal into the Tovric sink, with that command, and records what
# comes out. The command runs as written, in a folder that holds the signal
# as its input.wav, with a pw-play that names the player's node test_player
# (as pw-link addresses it) and is otherwise pw-cat -p, which pw-play is.
play_and_record() { # NAME RECORD_TARGET_ARGS...
  name=$1
  shift
  case $play_block in
  "pw-play "*) ;;
  *) echo "docs/hosts.md's block pipewire-play runs no pw-play: $play_block"; return 1 ;;
  esac
  grep -qxF "#   $play_block" "$source/docs/pipewire/tovric-filter-chain.conf" ||
    { echo "docs/pipewire/tovric-filter-chain.conf does not give the command of docs/hosts.md: $play_block"; return 1; }
  mkdir -p "$pw/player/bin"
  cp "$work/in.wav" "$pw/player/input.wav"
  cat >"$pw/player/bin/pw-play" <<'WRAPPER'
#!/bin/sh
exec pw-cat -p -P '{ node.name = test_player }' "$@"
WRAPPER
  chmod +x "$pw/player/bin/pw-play"
  rm -f "$pw/record.wav"
  timeout 120 pw-cat -r "$@" --format f32 --rate 48000 --channels 1 \
    -P '{ node.name = test_recorder }' "$pw/record.wav" >"$pw/record.log" 2>&1 &
  recorder=$!
  played=$(now_ms)
  (cd "$pw/player" && PATH=$pw/player/bin:$PATH timeout 120 sh -eu -c "$play_block") \
    >"$pw/play.log" 2>&1 &
  player=$!
}
finish_recording() {
  wait "$player" || { echo "the player failed: $play_block"; cat "$pw/play.log"; }
  sleep 0.5
  kill -INT "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
}

# The sink's input ports as PipeWire reports them once WirePlumber has
# configured it, before anything is linked: named by the positions the sink
# file gives, which players and pw-link address.
sink_ports_named() {
  wait_until has_ports tovric_input -i || true
  ports=$(ports_of tovric_input -i | LC_ALL=C sort | tr '\n' ' ')
  expected="tovric_input:playback_AUX0 tovric_input:playback_AUX1 tovric_input:playback_AUX2 "
  [ "$ports" = "$expected" ] || { echo "the sink's ports are: $ports, not $expected"; return 1; }
}

# Runs RUN (a function that plays and records, its output into LOG) and
# judges the recording. A client of a busy machine can run late, and its
# stream then loses or repeats whole blocks; the judge tells that from a
# wrong output (status 3), as RUN does a link made too late: such a run is
# made again, on fresh servers, up to three times, and the count reported.
judge_stream() { # NAME RUN LOG
  stream=$1 run=$2 log=$3
  retries=0
  while :; do
    status=0
    $run >"$log" 2>&1 || status=$?
    [ "$status" -ne 0 ] || "$judge" judge "$pw/record.wav" --find-start >>"$log" 2>&1 || status=$?
    [ "$status" -eq 3 ] && [ $retries -lt 3 ] || break
    retries=$((retries + 1))
    tail -n 1 "$log" >>"$work/retries.log"
    stop_servers
    rm -rf "$pw"
  done
  [ $retries -eq 0 ] || note=", on run $((retries + 1)); made again after: $(paste -s -d ';' "$work/retries.log")"
  if [ "$status" -ne 0 ] && [ -s "$pw/play.log" ]; then
    { echo "the player ($play_block) wrote:"; cat "$pw/play.log"; } >>"$log"
  fi
  report "$status" "$stream" "$log"
}

case $host in
pipewire-wireplumber)
  need wireplumber wireplumber
  need dbus-daemon dbus
  # With WirePlumber, as desktops run it: it links the player to the sink,
  # the sink's output to the default sink, and the recorder to its monitor.
  sink_linked() { pw-link -l 2>/dev/null | grep -q 'tovric_output:output_MONO'; }
  with_wireplumber() {
    dbus-daemon --session --fork --print-address=3 --print-pid=4 \
      3>"$work/dbus.address" 4>"$work/dbus.pid" &&
    dbus_pid=$(cat "$work/dbus.pid") &&
    DBUS_SESSION_BUS_ADDRESS=$(cat "$work/dbus.address") &&
    export DBUS_SESSION_BUS_ADDRESS &&
    start_pipewire wireplumber &&
    { XDG_CONFIG_HOME=$pw/state XDG_STATE_HOME=$pw/state XDG_DATA_HOME=$pw/state \
        wireplumber >"$pw/wireplumber.log" 2>&1 & pids="$pids $!"; } &&
    wait_until sink_linked &&
    sink_ports_named &&
    play_and_record wireplumber --target test_output -P '{ stream.capture.sink = true }' || return 1
    linked_in_time "$played" || return $?
    finish_recording
  }
  judge_stream "PipeWire filter-chain + WirePlumber" with_wireplumber "$work/pipewire-wireplumber.log"
  ;;
pipewire-alone)
  # Without a session manager: what one would do, by hand. Each node gets
  # its ports (PortConfig), and pw-link joins them.
  port_config() { # NODE DIRECTION CHANNELS POSITIONS
    pw-cli s "$1" PortConfig "{ \"direction\": \"$2\", \"mode\": \"dsp\", \"format\": {
      \"mediaType\": \"audio\", \"mediaSubtype\": \"raw\", \"format\": \"F32P\",
      \"rate\": 48000, \"channels\": $3, \"position\": [ $4 ] } }" >/dev/null
  }
  link_player() {
    for channel in AUX0 AUX1 AUX2; do
      pw-link "test_player:output_$channel" "tovric_input:playback_$channel" || return 1
    done
  }
  by_hand() {
    start_pipewire alone &&
    play_and_record alone &&
    wait_until node_exists test_player && wait_until node_exists test_recorder &&
    port_config tovric_input Input 3 '"AUX0", "AUX1", "AUX2"' &&
    port_config tovric_output Output 1 '"MONO"' &&
    port_config test_recorder Input 1 '"MONO"' &&
    port_config test_player Output 3 '"AUX0", "AUX1", "AUX2"' &&
    wait_until has_ports test_player -o && wait_until has_ports test_recorder -i &&
    wait_until has_ports tovric_output -o &&
    pw-link tovric_output:output_MONO test_recorder:input_MONO &&
    played=$(now_ms) &&
    link_player || return 1
    linked_in_time "$played" || return $?
    finish_recording
  }
  judge_stream "PipeWire filter-chain, no manager" by_hand "$work/pipewire-alone.log"
  ;;
pipewire-without-plugin)
  # The sink file installed, the plugin not (or its URI mistyped): PipeWire
  # must still start, and serve its clients, without the sink.
  export LV2_PATH=$TOVRIC_LV2_DATA_PATH
  status=0
  start_pipewire without-plugin without-sink >"$work/pipewire.log" 2>&1 || status=$?
  sleep 0.5
  if [ $status -ne 0 ] || ! timeout 5 pw-cli info 0 >/dev/null 2>&1; then
    cat "$work/pipewire.log" "$pw/pipewire.log"
    printf '%-36s FAIL  the daemon did not come up\n' "PipeWire, sink file, no plugin"
    exit 1
  fi
  if node_exists tovric_input; then
    printf '%-36s FAIL  a Tovric sink without the plugin\n' "PipeWire, sink file, no plugin"
    exit 1
  fi
  printf '%-36s pass  the daemon runs, without the Tovric sink\n' "PipeWire, sink file, no plugin"
  ;;
esac
