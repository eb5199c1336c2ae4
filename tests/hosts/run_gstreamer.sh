#!/bin/sh
# The gstreamer family of tests/hosts/cases.txt: GStreamer's lv2 plugin and
# the rule docs/hosts.md gives for it: one sink pad from one ungrouped audio
# input or one input group, one source pad likewise from the outputs, and a
# link only where both have as many channels. Each fixture of the table
# below is a bundle in the case's folder, Turtle only, but the grouped
# Tovric, which uses the build's own library: gst-inspect-1.0 must list the
# element or not, as the table says, and the grouped Tovric, listed, must
# fail to link a three-channel stream. Tovric itself must not be listed.
# Exits 77 (skipped) without gst-inspect-1.0 or GStreamer's lv2 plugin.
# Usage: run_gstreamer.sh BUILD_DIR CASE
set -eu
# shellcheck source=tests/hosts/case.sh
. "$(dirname "$0")/case.sh"
open_case "$@"
[ "$case_feed:$case_judge:$case_start" = fixtures:rule:- ] ||
  die "$case: fed $case_feed, judged $case_judge and started $case_start; this family knows fixtures, rule and -"
mkdir -p "$work/lv2"
# A registry of its own, so that GStreamer scans the bundles below afresh.
export GST_REGISTRY="$work/registry.bin"
# Its list of the lv2 plugin's elements: a GStreamer without that plugin
# says so (a skip); any other failure fails the case.
status=0
gst-inspect-1.0 lv2 >"$work/inspect.log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  ! grep -q 'No such element or plugin' "$work/inspect.log" ||
    skip "GStreamer's lv2 plugin is missing (Debian package gstreamer1.0-plugins-bad)"
  cat "$work/inspect.log"
  echo "FAIL: gst-inspect-1.0 lv2 exited $status"
  exit 1
fi

# fixture NAME INPUTS OUTPUTS: a bundle whose ports are INPUTS then OUTPUTS,
# each a word: a symbol, or SYMBOL@GROUP for a port of that group.
fixture() {
  uri=http://fixture.example/$1 dir=$work/lv2/$1.lv2
  mkdir -p "$dir"
  {
    echo '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .'
    echo '@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .'
    echo '@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .'
    echo "<$uri> a lv2:Plugin ; lv2:binary <none.so> ; rdfs:seeAlso <plugin.ttl> ."
  } >"$dir/manifest.ttl"
  {
    echo '@prefix doap: <http://usefulinc.com/ns/doap#> .'
    echo '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .'
    echo '@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .'
    printf '<%s> a lv2:Plugin ; doap:name "%s"' "$uri" "$1"
    index=0
    for direction in Input Output; do
      ports=$2
      [ $direction = Input ] || ports=$3
      for port in $(echo "$ports" | tr ',' ' '); do
        printf ' ;\n  lv2:port [ a lv2:%sPort, lv2:AudioPort ; lv2:index %d ; lv2:symbol "%s" ; lv2:name "%s"' \
          $direction $index "${port%@*}" "${port%@*}"
        case $port in *@*) printf ' ; pg:group <%s#%s>' "$uri" "${port#*@}" ;; esac
        printf ' ]'
        index=$((index + 1))
      done
    done
    echo ' .'
    for group in $(echo "$2" | tr ',' '\n' | sed -n 's/.*@//p' | sort -u); do
      echo "<$uri#$group> a pg:InputGroup ; lv2:symbol \"$group\" ."
    done
    for group in $(echo "$3" | tr ',' '\n' | sed -n 's/.*@//p' | sort -u); do
      echo "<$uri#$group> a pg:OutputGroup ; lv2:symbol \"$group\" ."
    done
  } >"$dir/plugin.ttl"
}

# name, inputs, outputs, whether GStreamer offers it
cases='mono in out yes
stereo l,r l,r no
stereogroup l@in,r@in l@out,r@out yes
twoin a,b out no
mixed a,b@side,c@side out no
threegroup a@in,b@in,c@in out yes'
echo "$cases" | while read -r name inputs outputs _; do fixture "$name" "$inputs" "$outputs"; done

# Tovric with its three inputs in one group, its library the build's own.
grouped=$work/lv2/tovric-grouped.lv2
mkdir -p "$grouped"
ln -s "$TOVRIC_MODULE" "$grouped/tovric.so"
{
  echo '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .'
  echo '@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .'
  echo '<http://fixture.example/tovric-grouped> a lv2:Plugin ; lv2:binary <tovric.so> ; rdfs:seeAlso <tovric.ttl> .'
} >"$grouped/manifest.ttl"
awk -v uri="$TOVRIC_URI" '
  { sub("<" uri ">", "<http://fixture.example/tovric-grouped>") }
  /^@prefix mod:/ { print "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> ." }
  /lv2:InputPort/ { input = 1 } /lv2:OutputPort/ { input = 0 }
  { print }
  input && /lv2:index/ { print "\t\tpg:group <http://fixture.example/tovric-grouped#in> ;" }
  END { print "<http://fixture.example/tovric-grouped#in> a pg:InputGroup ; lv2:symbol \"in\" ." }
' "$TOVRIC_LV2_PATH/tovric.lv2/tovric.ttl" | sed 's/doap:name "Tovric"/doap:name "Tovric grouped"/' >"$grouped/tovric.ttl"

export LV2_PATH="$work/lv2:$TOVRIC_LV2_PATH:$TOVRIC_LV2_DATA_PATH"
status=0
listing=$(gst-inspect-1.0 lv2 2>/dev/null) || status=$?
elements=$(echo "$listing" | sed -n 's/^  \([a-z0-9-]*\): .*/\1/p')
[ $status -eq 0 ] || { echo "FAIL: gst-inspect-1.0 lv2 exited $status on the fixtures"; exit 1; }
[ -n "$elements" ] || { echo "FAIL: gst-inspect-1.0 lv2 lists no element"; exit 1; }
echo "GStreamer $(gst-inspect-1.0 --version | sed -n 's/^GStreamer //p') offers: $(echo "$elements" | tr '\n' ' ')"
failed=0
offered() { echo "$elements" | grep -qx "$1"; }
echo "$cases
tovric-grouped - - yes" | while read -r name inputs outputs want; do
  got=no
  offered "fixture-example-$name" && got=yes
  [ "$got" = "$want" ] || { echo "FAIL: $name ($inputs in, $outputs out): offered $got, the rule says $want"; exit 1; }
done || failed=1
uri_element=$(echo "$TOVRIC_URI" | sed 's|^[a-z]*://||; s|[^a-zA-Z0-9][^a-zA-Z0-9]*|-|g')
! offered "$uri_element" || { echo "FAIL: GStreamer offers Tovric itself, as $uri_element"; failed=1; }

# The grouped Tovric: three channels in, one out, and no link.
status=0
grouped_info=$(gst-inspect-1.0 fixture-example-tovric-grouped 2>/dev/null) || status=$?
[ $status -eq 0 ] || { echo "FAIL: gst-inspect-1.0 fixture-example-tovric-grouped exited $status"; exit 1; }
sink=$(echo "$grouped_info" | awk '/SINK template/ { s = 1 } /SRC template/ { s = 0 } s && /channels:/ { print $2 }')
src=$(echo "$grouped_info" | awk '/SRC template/ { s = 1 } s && /channels:/ { print $2; exit }')
[ "$sink/$src" = 3/1 ] || { echo "FAIL: the grouped Tovric has $sink channels in and $src out, not 3 and 1"; failed=1; }
if gst-launch-1.0 -q audiotestsrc num-buffers=4 ! 'audio/x-raw,format=F32LE,channels=3,channel-mask=(bitmask)0x7' \
  ! fixture-example-tovric-grouped ! fakesink >"$work/launch.log" 2>&1; then
  echo "FAIL: a three-channel stream linked to the grouped Tovric and ran"; failed=1
elif ! grep -q 'could not link' "$work/launch.log"; then
  echo "FAIL: the grouped Tovric failed otherwise than by its link:"; cat "$work/launch.log"; failed=1
fi
[ $failed -eq 0 ] && echo "GStreamer keeps the rule: $(echo "$cases" | wc -l) fixtures and the grouped Tovric as docs/hosts.md says, Tovric not offered"
exit $failed
