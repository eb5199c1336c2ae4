// The test signal and its judge (support/test_signal.hpp) for scripts that
// drive hosts: writes the signal as a three-channel float WAV, judges a
// host's output file, and checks a mirror's copy of the signal.
//
//   judge_render make IN.wav [--lead-in FRAMES] [--silence FRAMES]
//                            [--no-specials]
//   judge_render judge OUT.wav [--find-start | --exact-length] [--no-specials]
//                              [--channels N]
//   judge_render frames [--no-specials]
//   judge_render same RAW [--no-specials]
//   judge_render demands RAW [--no-specials]
//   judge_render damage IN.wav OUT.wav drop|silence|junk|stop|bias|one|wide
//                       FRAME
//
// make writes FRAMES of silence before the signal (--lead-in) and after it
// (--silence). judge reads channel 1 of OUT.wav; --find-start lets the
// output begin with silence of any length (a recording started before the
// signal), and tells a stream that lost or repeated blocks (exit status
// 3) from a wrong output (1);
// --exact-length fails an output of another length than the signal's, and
// --channels an output of another number of channels than N. same
// compares a file of raw little-endian float frames (Input 1, Input 2,
// Probability) with the signal, bit for bit, any NaN matching any NaN.
// demands compares a file of one byte a frame, what a mirror of the judge
// demands of the output there (1: Input 1, 2: Input 2, 0: either), with
// what this judge demands, after holding it to the rule's cases.
// damage writes IN.wav with what a late stream does to it from FRAME on (a
// block of 1024 frames lost, or silenced) or what a faulty plugin does (256
// frames of 1.0, or silence to the end, or 1000 samples of Input 2 turned
// into Input 1's, a share too far off), or what a faulty host does (one
// sample of the first channel that no input holds, or a channel more, a
// copy of the first), for the tests of the judge and the host runners.
// Each prints what it found and exits 0 when all holds.

#include "support/test_signal.hpp"
#include "support/wav.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tovric_test;
using namespace tovric_test::test_signal;

namespace {

int make(const char* path, long lead_in, long silence, bool specials) {
  Audio audio;
  audio.channels = 3;
  audio.rate = rate;
  audio.samples.assign(static_cast<size_t>(3 * lead_in), 0.0f);
  for (long i = 0; i < frames(specials); ++i) {
    const Frame f = at(i);
    audio.samples.insert(audio.samples.end(),
                         {f.input1, f.input2, f.probability});
  }
  audio.samples.resize(audio.samples.size() + static_cast<size_t>(3 * silence),
                       0.0f);
  if (!write_wav(path, audio)) {
    std::printf("FAIL: cannot write %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  return 0;
}

// Whether SAMPLE is, bit for bit, one of the inputs at the signal's FRAME.
bool is_input(const float* sample, long frame) {
  const Frame f = at(frame);
  return bits(*sample) == bits(f.input1) || bits(*sample) == bits(f.input2);
}

struct Slip {
  long at = -1;    // the first frame that is neither input
  long silent = 0; // frames of silence from there on
  long jumps = 0;  // times the signal went on from another frame
  long shift = 0;  // at the end, frames of the signal skipped (> 0) or
                   // inserted (< 0)
};

// Whether FRAMES frames from OUT are the signal from frame FROM on.
bool is_signal(const float* out, long stride, long frames, long from) {
  for (long i = 0; i < frames; ++i) {
    if (!is_input(out + i * stride, from + i)) {
      return false;
    }
  }
  return true;
}

// A client of an audio server that runs late loses, repeats or silences
// whole blocks of its stream: from the first sample that is neither input
// on, every block of the output is silence or the signal, bit for bit, a
// whole number of blocks away from where it belongs. That is the stream's
// fault, not the plugin's; a block of anything else is not. Returns where,
// or a Slip whose at is -1 where the output is not such a slip.
Slip stream_slip(const float* out, long out_frames, long stride,
                 long signal_frames) {
  long fault = 0;
  while (fault < out_frames && fault < signal_frames &&
         is_input(out + fault * stride, fault)) {
    ++fault;
  }
  if (fault >= out_frames || fault >= signal_frames) {
    return Slip{};
  }
  constexpr long block = 256, widest = 750 * block; // 4 s
  Slip slip;
  long resumed = 0; // blocks of the signal after the fault
  for (long frame = fault; frame < out_frames;) {
    const long frames = std::min(block, out_frames - frame);
    bool silent = true;
    for (long i = 0; silent && i < frames; ++i) {
      silent = bits(out[(frame + i) * stride]) == 0;
    }
    if (silent) {
      slip.silent += frames;
    } else {
      // The signal as it went on, or from another frame.
      const auto fits = [&](long shift) {
        const long n = std::min(frames, signal_frames - (frame + shift));
        return n > 0 && frame + shift >= 0 &&
               is_signal(out + frame * stride, stride, n, frame + shift);
      };
      if (!fits(slip.shift)) {
        // The nearest shift that fits: a short signal can fit far away too.
        long found = 0;
        bool fit = slip.shift != 0 && fits(0);
        for (long distance = block; !fit && distance <= widest;
             distance += block) {
          for (const long shift : {-distance, distance}) {
            if (!fit && shift != slip.shift && fits(shift)) {
              found = shift;
              fit = true;
            }
          }
        }
        if (!fit) {
          return Slip{};
        }
        slip.shift = found;
        ++slip.jumps;
      }
      ++resumed;
    }
    if (frame + slip.shift >= signal_frames) {
      break;
    }
    frame += frames;
  }
  // Silence to the end is an output that stopped, not a slip.
  if (resumed == 0) {
    return Slip{};
  }
  slip.at = fault;
  return slip;
}

int judge_file(const char* path, bool find_start, bool exact_length,
               bool specials, long want_channels) {
  Audio audio;
  if (!read_wav(path, audio)) {
    std::printf("FAIL: cannot read %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  const std::vector<float>& samples = audio.samples;
  const long channels = audio.channels;
  const auto total = static_cast<long>(audio.frames());
  long start = 0;
  while (find_start && start < total &&
         bits(samples[static_cast<size_t>(start * channels)]) == 0) {
    ++start;
  }
  std::printf("output: %ld frames, the signal from frame %ld\n", total, start);
  if (want_channels > 0 && channels != want_channels) {
    std::printf("FAIL: %ld channels, not the plugin's %ld\nFAIL\n", channels,
                want_channels);
    return 1;
  }
  if (exact_length && total != frames(specials)) {
    std::printf("FAIL: %ld frames, the signal has %ld\nFAIL\n", total,
                frames(specials));
    return 1;
  }
  const float* const signal = samples.data() + start * channels;
  const Verdict v = judge(signal, total - start, channels, specials);
  std::printf("%s%s\n", v.report.c_str(), v.pass ? "PASS" : "FAIL");
  const Slip slip =
      v.pass || !find_start
          ? Slip{}
          : stream_slip(signal, total - start, channels, frames(specials));
  if (slip.at >= 0) {
    std::printf("a stream slip from frame %ld on: %ld frames of silence, "
                "%ld jumps of the signal, at the end %ld frames %s (the "
                "stream's blocks, not the plugin)\n",
                slip.at, slip.silent, slip.jumps, std::labs(slip.shift),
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

int demands(const char* path, bool specials) {
  const std::string disagreements = rule_disagreements(rule_table());
  if (!disagreements.empty()) {
    std::printf("FAIL: the judge disagrees with the rule's cases:\n%s",
                disagreements.c_str());
    return 1;
  }
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::printf("FAIL: cannot read %s\n", path);
    return 1;
  }
  long frame = 0, differ = 0;
  for (int c; (c = std::fgetc(file)) != EOF; ++frame) {
    if (frame >= frames(specials)) {
      continue; // too long: the count says so
    }
    const double chance_of_1 = chance(at(frame).probability);
    const int want = chance_of_1 == 1.0 ? 1 : chance_of_1 == 0.0 ? 2 : 0;
    if (c != want && differ++ < 5) {
      std::printf("frame %ld (probability %s): the mirror demands %s, the "
                  "judge %s\n",
                  frame, segments[frame / segment_frames].name,
                  c == 1   ? "Input 1"
                  : c == 2 ? "Input 2"
                           : "either input",
                  want == 1   ? "Input 1"
                  : want == 2 ? "Input 2"
                              : "either");
    }
  }
  std::fclose(file);
  const bool pass = frame == frames(specials) && differ == 0;
  std::printf("%ld of %ld frames, %ld demands differ: %s\n", frame,
              frames(specials), differ, pass ? "the same demands" : "FAIL");
  return pass ? 0 : 1;
}

int damage(const char* in, const char* out, const std::string& kind, long at) {
  Audio audio;
  if (!read_wav(in, audio)) {
    std::printf("FAIL: cannot read %s\n", in);
    return 1;
  }
  std::vector<float>& samples = audio.samples;
  const auto total = static_cast<long>(audio.frames());
  const auto frame = [&](long i) {
    return samples.begin() + static_cast<std::ptrdiff_t>(i * audio.channels);
  };
  if (at < 0 || at + 1024 > total) {
    std::printf("FAIL: frame %ld is not inside %s\n", at, in);
    return 1;
  }
  if (kind == "drop") {
    std::copy(frame(at + 1024), samples.end(), frame(at));
    std::fill(frame(total - 1024), samples.end(), 0.0f);
  } else if (kind == "silence") {
    std::fill(frame(at), frame(at + 1024), 0.0f);
  } else if (kind == "junk") {
    std::fill(frame(at), frame(at + 256), 1.0f);
  } else if (kind == "stop") {
    std::fill(frame(at), samples.end(), 0.0f);
  } else if (kind == "one") {
    *frame(at) = 0.1234567f;
  } else if (kind == "wide") {
    std::vector<float> wide;
    for (long i = 0; i < total; ++i) {
      wide.insert(wide.end(), frame(i), frame(i) + audio.channels);
      wide.push_back(*frame(i));
    }
    audio.samples = wide;
    ++audio.channels;
  } else if (kind == "bias") {
    // 1000 samples of Input 2 from FRAME on turned into Input 1's: each
    // output sample still one of its inputs, but Input 1's share off by
    // some 13 standard deviations at a probability of 0.5.
    long flipped = 0;
    for (long i = at; i < total && flipped < 1000; ++i) {
      const Frame f = tovric_test::test_signal::at(i);
      float& sample = *frame(i);
      if (bits(sample) == bits(f.input2) && bits(sample) != bits(f.input1)) {
        sample = f.input1;
        ++flipped;
      }
    }
  } else {
    std::printf("FAIL: no damage '%s'\n", kind.c_str());
    return 2;
  }
  if (!write_wav(out, audio)) {
    std::printf("FAIL: cannot write %s\n", out);
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> rest;
  bool specials = true, find_start = false, exact_length = false;
  long silence = 0, lead_in = 0, channels = 0;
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
    } else if (a == "--channels" && i + 1 < argc) {
      channels = std::stol(argv[++i]);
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
    return judge_file(rest[1].c_str(), find_start, exact_length, specials,
                      channels);
  }
  if (rest.size() == 1 && rest[0] == "frames") {
    std::printf("%ld\n", frames(specials));
    return 0;
  }
  if (rest.size() == 5 && rest[0] == "damage") {
    return damage(rest[1].c_str(), rest[2].c_str(), rest[3],
                  std::stol(rest[4]));
  }
  if (rest.size() == 2 && rest[0] == "same") {
    return same(rest[1].c_str(), specials);
  }
  if (rest.size() == 2 && rest[0] == "demands") {
    return demands(rest[1].c_str(), specials);
  }
  std::fprintf(
      stderr,
      "usage: judge_render make IN.wav [--lead-in FRAMES] [--silence "
      "FRAMES] [--no-specials]\n"
      "       judge_render judge OUT.wav [--find-start | --exact-length] "
      "[--no-specials] [--channels N]\n"
      "       judge_render frames [--no-specials]\n"
      "       judge_render same RAW [--no-specials]\n"
      "       judge_render demands RAW [--no-specials]\n"
      "       judge_render damage IN.wav OUT.wav "
      "drop|silence|junk|stop|bias|one|wide FRAME\n");
  return 2;
}
