#!/bin/sh
# Renders a demonstration through a real LV2 host: input 1 is a 1320 Hz
# sine, input 2 a 220 Hz square, and the probability of hearing input 1
# ramps from 0 to 1 over six seconds. Writes the output WAV and a figure
# of it (the share of input 1 against the probability, and a zoom on a few
# dozen samples) under BUILD/demo/.
set -eu
# shellcheck source=scripts/lib.sh
. "$(dirname "$0")/../scripts/lib.sh"
build_facts "${1:-build}"
rate=48000
seconds=6
out=$build/demo
mkdir -p "$out"
lv2_path=$TOVRIC_LV2_PATH
uri=$TOVRIC_URI

sox -n -r $rate -c 1 -b 32 -e floating-point "$out/in1.wav" synth $seconds sine 1320 vol 0.5
sox -n -r $rate -c 1 -b 32 -e floating-point "$out/in2.wav" synth $seconds square 220 vol 0.5
awk -v n=$((rate * seconds)) -v r=$rate 'BEGIN {
  print "; Sample Rate " r; print "; Channels 1"
  for (i = 0; i < n; i++) printf "%.8f %.8f\n", i / r, i / n
}' >"$out/probability.dat"
sox "$out/probability.dat" -b 32 -e floating-point "$out/probability.wav"
sox -M "$out/in1.wav" "$out/in2.wav" "$out/probability.wav" "$out/input.wav"

LV2_PATH=$lv2_path lv2apply -i "$out/input.wav" -o "$out/tovric-demo.wav" "$uri"

# Raw floats for the figure. lv2apply's WAV header has no extended format
# part; sox says so at every read, harmlessly: -V1 keeps it quiet.
sox -V1 "$out/input.wav" -t f32 "$out/input.f32"
sox -V1 "$out/tovric-demo.wav" -t f32 "$out/output.f32"
# Debian's python3, the one that has Debian's matplotlib.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" "$source/scripts/demo_figure.py" "$out/input.f32" "$out/output.f32" $rate \
  "$out/tovric-demo.png"

rm -f "$out/probability.dat" "$out/input.f32" "$out/output.f32"
echo "Output audio:  $out/tovric-demo.wav"
echo "Figure:        $out/tovric-demo.png"
