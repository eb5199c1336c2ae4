#!/bin/sh
# The table of host cases (cases.txt) read as data, before any test runs
# (tests/CMakeLists.txt runs this at configure time, and stops on a
# failure): each row has its columns, a runner for its family, as many
# judges as feeds, and each feed judged only by a judge that can judge what
# it carries (the full signal, special values and all, only by a judge of
# them; the signal without them only by one that leaves them out); and each
# judge that names the output's channels (shape:CxF, frames:CxF) names the
# plugin's outputs, as many as the Turtle gives (render, render-safe and
# stream check them when they judge). Each fault is named with its row.
#   host_cases.sh [CASES]          the table (cases.txt beside this script)
#   host_cases.sh --cases          that check on tables with one fault each
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
here=$source/tests/hosts
outputs=$(grep -c 'lv2:OutputPort' "$source/tovric.lv2/tovric.ttl.in")

# FEED  the judges that can judge what it carries
allowed='signal render
signal-safe render-safe
signal-mono render-safe
stream stream
stereo frames
- shape
no-plugin no-sink
fixtures rule'

check() { # CASES
  awk -v outputs="$outputs" -v here="$here" -v allowed="$allowed" '
    BEGIN {
      n = split(allowed, lines, "\n")
      for (i = 1; i <= n; i++) { split(lines[i], w, " "); can[w[1]] = w[2] }
    }
    /^#/ || NF == 0 { next }
    {
      row = "tests/hosts/cases.txt: the row " $1
      if (NF < 8) { print row ": " NF " columns, not eight"; bad = 1; next }
      runner = here "/run_" $2 ".sh"
      if (system("test -f \"" runner "\"") != 0) { print row ": no runner tests/hosts/run_" $2 ".sh"; bad = 1 }
      feeds = split($6, feed, ","); judges = split($7, judge, ",")
      if (feeds != judges) { print row ": " feeds " feeds and " judges " judges"; bad = 1; next }
      for (i = 1; i <= feeds; i++) {
        kind = judge[i]; sub(/:.*/, "", kind)
        if (!(feed[i] in can)) { print row ": no feed " feed[i]; bad = 1; continue }
        if (can[feed[i]] != kind)
          { print row ": fed " feed[i] ", judged " judge[i] ": only " can[feed[i]] " judges what " feed[i] " carries"; bad = 1 }
        if (kind == "shape" || kind == "frames") {
          split(judge[i], part, ":")
          if (part[2] !~ /^[0-9]+x[0-9]+$/)
            { print row ": the judge " judge[i] " names no channels x frames"; bad = 1 }
          else if (part[2] + 0 != outputs)
            { print row ": the judge " judge[i] " wants " part[2] + 0 " channel(s); the plugin has " outputs " output(s)"; bad = 1 }
        }
      }
      rows++
    }
    END {
      if (rows == 0 && !bad) { print "tests/hosts/cases.txt: no case at all"; exit 1 }
      if (!bad) print rows " host cases: each feed judged by a judge of what it carries, outputs of " outputs " channel(s)"
      exit bad
    }' "$1"
}

if [ "${1:-}" != --cases ]; then
  check "${1:-$here/cases.txt}"
  exit
fi
make_work
failed=0
# A copy of the table with one field of a row changed (VALUE (none): that
# field and those after it dropped), and the words its failure must say
# (the first line: the table as it is, which passes).
# CASE FIELD VALUE | words
while IFS='|' read -r edit words; do
  # shellcheck disable=SC2086 # the edit's three words
  set -- $edit
  awk -v c="$1" -v f="$2" -v v="$3" '!/^#/ && $1 == c { if (v == "(none)") NF = f - 1; else $f = v } { print }' "$here/cases.txt" >"$work/cases.txt"
  status=0
  check "$work/cases.txt" >"$work/out" 2>&1 || status=$?
  want=1
  [ "$1" != - ] || want=0
  if [ "$status" -eq "$want" ] && grep -qF -- "$words" "$work/out"; then
    echo "pass  $edit: $(grep -F -- "$words" "$work/out" | head -n 1)"
  else
    echo "FAIL  $edit: exit $status (wanted $want), output without '$words':"
    sed 's/^/    /' "$work/out"
    failed=1
  fi
done <<'CASES'
- - -|host cases: each feed judged by a judge of what it carries
ffmpeg 7 render-safe,render-safe|the row ffmpeg: fed signal, judged render-safe: only render judges what signal carries
ecasound 7 render|the row ecasound: fed signal-safe, judged render: only render-safe judges
lilv-tools 7 shape:3x240000:output.wav|the row lilv-tools: the judge shape:3x240000:output.wav wants 3 channel(s); the plugin has 1 output(s)
ecasound-two-channels 7 frames:48000|the row ecasound-two-channels: the judge frames:48000 names no channels x frames
ecasound-two-channels 7 frames:2x48000|the row ecasound-two-channels: the judge frames:2x48000 wants 2 channel(s)
ffmpeg 6 signal|the row ffmpeg: 1 feeds and 2 judges
ffmpeg 8 (none)|the row ffmpeg: 7 columns, not eight
pipewire-alone 6 recording|the row pipewire-alone: no feed recording
gstreamer 2 gst|the row gstreamer: no runner tests/hosts/run_gst.sh
CASES
exit $failed
