#!/bin/sh
# The pipewire family of tests/hosts/cases.txt: PipeWire's filter-chain with
# the sink file that docs/pipewire ships, on a private headless daemon with a
# dummy driver. The row's start says how the sink is linked: by WirePlumber
# (on a private D-Bus), as desktops run it; by hand, without a session
# manager, the ports configured and linked as one would; or not at all
# (daemon: the daemon alone, which must start without the plugin). Then the
# player's block of docs/hosts.md plays the test signal into the sink, and
# judge_render judges what comes out. Every server started here is ended
# here. Exits 77 (skipped) when the host is not installed.
# Usage: run_pipewire.sh BUILD_DIR CASE
set -eu
# shellcheck source=tests/hosts/case.sh
. "$(dirname "$0")/case.sh"
open_case "$@"
log=$work/$case.log
# shellcheck disable=SC2086 # the words of the start
set -- $case_start
mode=$1
play=${2:-}

case $case_feed in
# One second of silence after the signal: a stream keeps its last blocks
# in flight, and loses them when it ends. One before it, while the player's
# three channels are linked one after the other: until the last link is
# made, the channels that are linked carry silence, which gives silence
# whichever inputs the plugin has.
stream)
  lead_in=48000
  "$judge" make "$work/in.wav" --lead-in $lead_in --silence 48000
  ;;
# The sink file installed, the plugin not (or its URI mistyped).
no-plugin) LV2_PATH=$TOVRIC_LV2_DATA_PATH ;;
*) die "$case: no feed '$case_feed'" ;;
esac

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
at_exit stop_servers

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
  export XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime"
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
if [ -n "$play" ]; then
  play_block=$(doc "${play#doc:}" 2>&1) || { echo "$play_block"; exit 1; }
fi
# Plays the signal into the Tovric sink, with that command, and records what
# comes out. The command runs as written, in a folder that holds the signal
# as its input.wav, with a pw-play that names the player's node test_player
# (as pw-link addresses it) and is otherwise pw-cat -p, which pw-play is.
play_and_record() { # NAME RECORD_TARGET_ARGS...
  shift
  case $play_block in
  "pw-play "*) ;;
  *) echo "docs/hosts.md's block ${play#doc:} runs no pw-play: $play_block"; return 1 ;;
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
# The recorder has written BYTES, or has ended.
recorded() { # BYTES
  ! kill -0 "$recorder" 2>/dev/null || [ "$(wc -c <"$pw/record.wav" 2>/dev/null || echo 0)" -ge "$1" ]
}
finish_recording() {
  player_status=0
  wait "$player" || player_status=$?
  # The recorder, late on a busy machine, has caught up with the player
  # (a mono recording at least a third of the three-channel signal's
  # size, or it has ended), and then the tail.
  wait_until recorded "$(( $(wc -c <"$work/in.wav") / 3 ))" || true
  sleep 0.5
  kill -INT "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  [ $player_status -eq 0 ] || { echo "the player exited $player_status: $play_block"; cat "$pw/play.log"; return 1; }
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

# With WirePlumber: it links the player to the sink, the sink's output to
# the default sink, and the recorder to its monitor.
sink_linked() { pw-link -l 2>/dev/null | grep -q 'tovric_output:output_MONO'; }
wireplumber_links() {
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

# Without a session manager: each node gets its ports (PortConfig), and
# pw-link joins them.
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
by_hand_links() {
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

# Runs RUN (a function that plays and records) and judges the recording. A
# client of a busy machine can run late, and its stream then loses or
# repeats whole blocks; the judge tells that from a wrong output (status 3),
# as RUN does a link made too late: such a run is made again, on fresh
# servers, up to three times, and the count reported.
judge_stream() { # RUN
  retries=0
  while :; do
    status=0
    $1 >"$log" 2>&1 || status=$?
    [ "$status" -ne 0 ] || "$judge" judge "$pw/record.wav" --find-start --channels "$outputs" >>"$log" 2>&1 || status=$?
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
  # The player's failure, else the judge's verdict.
  report "$status" "$log" "$(grep -E '^the player exited|samples exact|^FAIL: ' "$log" | tail -n 1)"
}

# PipeWire must still start, and serve its clients, without the sink.
judge_no_sink() {
  status=0
  start_pipewire without-plugin without-sink >"$log" 2>&1 || status=$?
  sleep 0.5
  if [ $status -ne 0 ] || ! daemon_up; then
    cat "$pw/pipewire.log" >>"$log"
    report 1 "$log" "the daemon did not come up"
  fi
  ! node_exists tovric_input || report 1 "$log" "a Tovric sink without the plugin"
  report 0 "$log" "the daemon runs, without the Tovric sink"
}

case $mode:$case_judge in
wireplumber:stream) judge_stream wireplumber_links ;;
by-hand:stream) judge_stream by_hand_links ;;
daemon:no-sink) judge_no_sink ;;
*) die "$case: no way to start '$mode' judged '$case_judge'" ;;
esac
