#!/bin/sh
# Renders a demonstration through a real LV2 host: input 1 is a 1320 Hz
# sine, input 2 a 220 Hz square, and the probability of hearing input 1
# ramps from 0 to 1 over six seconds. Writes the output WAV and its
# spectrogram under BUILD/demo/.
set -eu
build=$(cd "${1:-build}" && pwd)
rate=48000
seconds=6
out=$build/demo
mkdir -p "$out"
# The build's folder of bundles holds this one alone; its Turtle names the URI.
lv2_path=$build/lv2
uri=$(LV2_PATH=$lv2_path lv2ls)

sox -n -r $rate -c 1 -b 32 -e floating-point "$out/in1.wav" synth $seconds sine 1320 vol 0.5
sox -n -r $rate -c 1 -b 32 -e floating-point "$out/in2.wav" synth $seconds square 220 vol 0.5
awk -v n=$((rate * seconds)) -v r=$rate 'BEGIN {
  print "; Sample Rate " r; print "; Channels 1"
  for (i = 0; i < n; i++) printf "%.8f %.8f\n", i / r, i / n
}' >"$out/probability.dat"
sox "$out/probability.dat" -b 32 -e floating-point "$out/probability.wav"
sox -M "$out/in1.wav" "$out/in2.wav" "$out/probability.wav" "$out/input.wav"

LV2_PATH=$lv2_path lv2apply -i "$out/input.wav" -o "$out/tovric-demo.wav" "$uri"

sox "$out/tovric-demo.wav" -n spectrogram -x 960 -y 400 -z 90 \
  -t "tovric: 1320 Hz sine (input 1) or 220 Hz square (input 2), probability 0 to 1" \
  -c "lv2apply, 48 kHz, one draw per sample" -o "$out/tovric-demo.png"

rm -f "$out/probability.dat"
echo "Output audio:  $out/tovric-demo.wav"
echo "Spectrogram:   $out/tovric-demo.png"
