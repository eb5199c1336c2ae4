// The test signal and its judge (support/test_signal.hpp) for scripts that
// drive hosts: writes the signal as a three-channel float WAV, judges a
// host's output file, and checks a mirror's copy of the signal.
//
//   judge_render make IN.wav [--lead-in FRAMES] [--silence FRAMES]
//                            [--no-specials]
//   judge_render judge OUT.wav [--find-start | --exact-length] [--no-specials]
//   judge_render frames [--no-specials]
//   judge_render same RAW [--no-specials]
//
// make writes FRAMES of silence before the signal (--lead-in) and after it
// (--silence). judge reads channel 1 of OUT.wav; --find-start lets the
// output begin with silence of any length (a recording started before the
// signal), and tells a stream that lost or repeated blocks (exit status
// 3) from a wrong output (1);
// --exact-length fails an output of another length than the signal's. same
// compares a file of raw little-endian float frames (Input 1, Input 2,
// Probability) with the signal, bit for bit, any NaN matching any NaN.
// Each prints what it found and exits 0 when all holds.

#include "support/test_signal.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tovric_test;
using namespace tovric_test::test_signal;

namespace {

int make(const char* path, long lead_in, long silence, bool specials) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 3;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  if (file == nullptr) {
    std::printf("FAIL: cannot write %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  // No PEAK chunk: it holds the time of writing, and the file would differ
  // from run to run.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  std::vector<float> samples(static_cast<size_t>(3 * lead_in), 0.0f);
  for (long i = 0; i < frames(specials); ++i) {
    const Frame f = at(i);
    samples.insert(samples.end(), {f.input1, f.input2, f.probability});
  }
  samples.resize(samples.size() + static_cast<size_t>(3 * silence), 0.0f);
  const auto count = static_cast<sf_count_t>(samples.size() / 3);
  const bool ok = sf_writef_float(file, samples.data(), count) == count;
  return sf_close(file) == 0 && ok ? 0 : 1;
}

// Whether SAMPLE is, bit for bit, one of the inputs at the signal's FRAME.
bool is_input(const float* sample, long frame) {
  const Frame f = at(frame);
  return bits(*sample) == bits(f.input1) || bits(*sample) == bits(f.input2);
}

struct Slip {
  long at = -1;   // the first frame that is neither input
  long zeros = 0; // the silence there
  long shift = 0; // frames of the signal skipped (> 0) or inserted (< 0)
};

// A client of an audio server that runs late loses, repeats or silences
// whole blocks of its stream: from the first sample that is neither input
// on, the output is silence, or the signal again, bit for bit, some blocks
// away, or both. That is the stream's fault, not the plugin's. Returns
// where, or a Slip whose at is -1 where the output is not such a slip.
Slip stream_slip(const float* out, long out_frames, long stride,
                 long signal_frames) {
  Slip slip;
  long fault = 0;
  while (fault < out_frames && fault < signal_frames &&
         is_input(out + fault * stride, fault)) {
    ++fault;
  }
  long resume = fault;
  while (resume < out_frames && bits(out[resume * stride]) == 0) {
    ++resume;
  }
  constexpr long block = 256, widest = 750 * block, span = 4096; // 4 s
  for (long shift = -widest; shift <= widest; shift += block) {
    const long from = resume;
    const long to = std::min(from + span, out_frames);
    if ((shift == 0 && resume == fault) || to - from < span / 2 ||
        to + shift > signal_frames || from + shift < 0) {
      continue;
    }
    bool all = true;
    for (long frame = from; all && frame < to; ++frame) {
      all = is_input(out + frame * stride, frame + shift);
    }
    if (all) {
      slip.at = fault;
      slip.zeros = resume - fault;
      slip.shift = shift;
      return slip;
    }
  }
  return slip;
}

int judge_file(const char* path, bool find_start, bool exact_length,
               bool specials) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) {
    std::printf("FAIL: cannot read %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  // Raw float bits: no scaling, no clipping, no normalisation.
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
  std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  long start = 0;
  while (find_start && start < info.frames &&
         bits(samples[static_cast<size_t>(start * info.channels)]) == 0) {
    ++start;
  }
  std::printf("output: %ld frames, the signal from frame %ld\n",
              static_cast<long>(info.frames), start);
  if (exact_length && info.frames != frames(specials)) {
    std::printf("FAIL: %ld frames, the signal has %ld\nFAIL\n",
                static_cast<long>(info.frames), frames(specials));
    return 1;
  }
  const Verdict v =
      judge(samples.data() + start * info.channels,
            static_cast<long>(info.frames) - start, info.channels, specials);
  std::printf("%s%s\n", v.report.c_str(), v.pass ? "PASS" : "FAIL");
  const Slip slip = v.pass || !find_start
                        ? Slip{}
                        : stream_slip(samples.data() + start * info.channels,
                                      static_cast<long>(info.frames) - start,
                                      info.channels, frames(specials));
  if (slip.at >= 0) {
    std::printf("a stream slip at frame %ld: %ld frames of silence, then the "
                "signal %ld frames %s (the stream's blocks, not the plugin)\n",
                slip.at, slip.zeros, std::labs(slip.shift),
                slip.shift >= 0 ? "on" : "back");
    return 3;
  }
  return v.pass ? 0 : 1;
}

int same(const char* path, bool specials) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::printf("FAIL: cannot read %s\n", path);
    return 1;
  }
  long frame = 0, differ = 0;
  unsigned char raw[12];
  while (std::fread(raw, 1, sizeof raw, file) == sizeof raw) {
    float got[3];
    for (int c = 0; c < 3; ++c) {
      set_bits(got[c], uint32_t{raw[4 * c]} | uint32_t{raw[4 * c + 1]} << 8 |
                           uint32_t{raw[4 * c + 2]} << 16 |
                           uint32_t{raw[4 * c + 3]} << 24);
    }
    const Frame f = at(frame);
    const float want[3] = {f.input1, f.input2, f.probability};
    for (int c = 0; c < 3; ++c) {
      const bool nan = std::isnan(got[c]) && std::isnan(want[c]);
      if (!nan && bits(got[c]) != bits(want[c]) && differ++ == 0) {
        std::printf("frame %ld, channel %d: %08x, not %08x\n", frame, c + 1,
                    bits(got[c]), bits(want[c]));
      }
    }
    ++frame;
  }
  std::fclose(file);
  const bool pass = frame == frames(specials) && differ == 0;
  std::printf("%ld of %ld frames, %ld samples differ: %s\n", frame,
              frames(specials), differ, pass ? "the same signal" : "FAIL");
  return pass ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> rest;
  bool specials = true, find_start = false, exact_length = false;
  long silence = 0, lead_in = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-specials") {
      specials = false;
    } else if (a == "--find-start") {
      find_start = true;
    } else if (a == "--exact-length") {
      exact_length = true;
    } else if (a == "--silence" && i + 1 < argc) {
      silence = std::stol(argv[++i]);
    } else if (a == "--lead-in" && i + 1 < argc) {
      lead_in = std::stol(argv[++i]);
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() == 2 && rest[0] == "make") {
    return make(rest[1].c_str(), lead_in, silence, specials);
  }
  if (rest.size() == 2 && rest[0] == "judge") {
    return judge_file(rest[1].c_str(), find_start, exact_length, specials);
  }
  if (rest.size() == 1 && rest[0] == "frames") {
    std::printf("%ld\n", frames(specials));
    return 0;
  }
  if (rest.size() == 2 && rest[0] == "same") {
    return same(rest[1].c_str(), specials);
  }
  std::fprintf(
      stderr,
      "usage: judge_render make IN.wav [--lead-in FRAMES] [--silence "
      "FRAMES] [--no-specials]\n"
      "       judge_render judge OUT.wav [--find-start | --exact-length] "
      "[--no-specials]\n"
      "       judge_render frames [--no-specials]\n"
      "       judge_render same RAW [--no-specials]\n");
  return 2;
}
