"""Draws the demo's figure from its input and output: what a user should see
at a glance is that the probability sets the share of Input 1, and that
every output sample is one input's sample or the other's, never a mix.

Usage: demo_figure.py INPUT.f32 OUTPUT.f32 RATE FIGURE.png
(INPUT: three interleaved channels, in1 in2 probability; OUTPUT: one;
both raw 32-bit floats.)"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

input_path, output_path, rate, figure_path = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
frames = np.fromfile(input_path, dtype="<f4").reshape(-1, 3)
out = np.fromfile(output_path, dtype="<f4")
in1, in2, p = frames[:, 0], frames[:, 1], frames[:, 2]
n = min(len(out), len(p))
in1, in2, p, out = in1[:n], in2[:n], p[:n], out[:n]
bits = lambda a: a.view("<u4")  # noqa: E731
from_1 = bits(out) == bits(in1)
from_2 = (bits(out) == bits(in2)) & ~from_1
t = np.arange(n) / rate

fig, (top, bottom) = plt.subplots(2, 1, figsize=(9.6, 6.8), dpi=100,
                                  gridspec_kw={"height_ratios": [1.15, 1]})
fig.subplots_adjust(hspace=0.42, left=0.09, right=0.98, top=0.9, bottom=0.17)

# Share of Input 1 in windows of 50 ms, against the probability there.
window = rate // 20
windows = n // window
share = from_1[:windows * window].reshape(windows, window).mean(axis=1)
centre = (np.arange(windows) + 0.5) * window / rate
expected = p[:windows * window].reshape(windows, window).mean(axis=1)
spread = 2 * np.sqrt(np.clip(expected * (1 - expected), 0, None) / window)
top.fill_between(centre, expected - spread, expected + spread, color="#9ecae1",
                 label="expected share \u00b12\u03c3 (binomial)")
top.plot(t[::rate // 100], p[::rate // 100], color="#08519c", lw=1.6,
         label="probability input")
top.plot(centre, share, "o", ms=3.2, color="#d94801",
         label="measured share of Input 1, per 50 ms")
top.set_xlim(0, n / rate)
top.set_ylim(-0.05, 1.05)
top.set_xlabel("time (s)")
top.set_ylabel("share of Input 1")
top.set_title("The probability input sets the chance of hearing Input 1", loc="left")
top.legend(loc="upper left", fontsize=8.5, frameon=False)

# Forty-eight samples where the probability is near one half, around an
# edge of the square, so that both inputs move.
middle = n // 2
edge = middle + int(np.argmax(np.sign(in2[middle + 1:]) != np.sign(in2[middle:-1])))
start = edge - 24
zoom = slice(start, start + 48)
k = np.arange(48)
bottom.plot(k, in1[zoom], "-", color="#6baed6", lw=1.2, label="Input 1: 1320 Hz sine")
bottom.plot(k, in2[zoom], "-", color="#bdbdbd", lw=1.2, label="Input 2: 220 Hz square")
bottom.plot(k[from_1[zoom]], out[zoom][from_1[zoom]], "o", color="#08519c", ms=6,
            label="output sample taken from Input 1")
bottom.plot(k[from_2[zoom]], out[zoom][from_2[zoom]], "s", color="#525252", ms=5.5,
            label="output sample taken from Input 2")
bottom.set_xlim(k[0] - 0.5, k[-1] + 0.5)
bottom.set_ylim(-0.62, 0.62)
bottom.set_xlabel("sample, counted from %.4f s" % (start / rate))
bottom.set_ylabel("value")
bottom.set_title("Zoom at probability %.2f: each output sample is exactly one input's sample"
                 % p[start], loc="left")
bottom.legend(loc="upper center", ncol=4, fontsize=8, frameon=False,
              bbox_to_anchor=(0.5, -0.22), handlelength=1.5, columnspacing=1.2)

fig.suptitle("tovric, rendered by lv2apply: Input 1 a sine, Input 2 a square, "
             "probability rising from 0 to 1", fontsize=11)
fig.savefig(figure_path)
neither = int(n - from_1.sum() - from_2.sum())
print("%d samples: %d from Input 1, %d from Input 2, %d from neither"
      % (n, from_1.sum(), from_2.sum(), neither))
sys.exit(1 if neither else 0)
