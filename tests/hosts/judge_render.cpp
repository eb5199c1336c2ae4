// Writes the test signal for the host checks and judges what a host made of
// it. The signal is a three-channel float WAV (Input 1, Input 2,
// Probability) in segments of one second, then silence:
//   1. probability 1 and 2.5: always Input 1;
//   2. probability from -0.25 to -0.75: always Input 2;
//   3. probability NaN: always Input 2;
//   4. probability +1 and -1 alternating, sample by sample;
//   5. probability 0.5: Input 1 about half the time (6 sigma bound);
//   6. probability 1 with special values in Input 1 (-0, subnormals, a NaN
//      with a payload, the largest float), which must arrive bit for bit;
//      left out for hosts that clamp (--no-specials).
// The two inputs never share a value, so every output sample names its
// source, and neither is ever 0 outside the specials, so the first sound in
// a recording that starts early marks the signal's first frame.
//
//   judge_render make IN.wav [SILENCE_FRAMES] [--no-specials]
//   judge_render judge IN.wav OUT.wav [--find-start] [--no-specials]
//
// --find-start: the output may begin with silence of any length (a
// recording started before the signal). Prints what it found; exits 0 when
// every segment holds.

#include <sndfile.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long rate = 48000;
constexpr long segment = rate;

uint32_t bits(const float& f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
float from_bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

const uint32_t specials[] = {
    0x80000000u, // -0
    0x00000001u, // smallest subnormal
    0x807fffffu, // largest negative subnormal
    0x7fc12345u, // quiet NaN with a payload
    0x7f7fffffu, // largest finite
};

struct Frame {
  float in1, in2, probability;
};

Frame signal_at(long i) {
  const long s = i / segment;
  Frame f{static_cast<float>(i % 1000 + 1) / 2048.0f,
          -static_cast<float>(i % 777 + 1) / 2048.0f, 0.0f};
  switch (s) {
  case 0:
    f.probability = i % 2 == 0 ? 1.0f : 2.5f;
    break;
  case 1:
    f.probability = -0.25f - 0.5f * static_cast<float>(i % segment) / segment;
    break;
  case 2:
    f.probability = std::nanf("");
    break;
  case 3:
    f.probability = i % 2 == 0 ? 1.0f : -1.0f;
    break;
  case 4:
    f.probability = 0.5f;
    break;
  default:
    f.probability = 1.0f;
    f.in1 = from_bits(specials[static_cast<size_t>(i) % std::size(specials)]);
    break;
  }
  return f;
}

bool read_wav(const char* path, int channels, std::vector<float>& samples) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) {
    std::printf("FAIL: cannot read %s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  if (info.channels != channels) {
    std::printf("FAIL: %s has %d channels, not %d\n", path, info.channels,
                channels);
    sf_close(file);
    return false;
  }
  // Raw float bits: no scaling, no clipping, no normalisation.
  sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
  samples.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  return true;
}

int make(const char* path, long silence, long segments) {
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
  std::vector<float> frames;
  for (long i = 0; i < segments * segment; ++i) {
    const Frame f = signal_at(i);
    frames.insert(frames.end(), {f.in1, f.in2, f.probability});
  }
  frames.resize(frames.size() + static_cast<size_t>(3 * silence), 0.0f);
  const sf_count_t written = sf_writef_float(
      file, frames.data(), static_cast<sf_count_t>(frames.size() / 3));
  sf_close(file);
  return written == static_cast<sf_count_t>(frames.size() / 3) ? 0 : 1;
}

int judge(const char* in_path, const char* out_path, bool find_start,
          long segments) {
  std::vector<float> in, out;
  if (!read_wav(in_path, 3, in) || !read_wav(out_path, 1, out)) {
    return 1;
  }
  const long needed = segments * segment;
  size_t start = 0;
  if (find_start) {
    while (start < out.size() && bits(out[start]) == 0) {
      ++start;
    }
  }
  const long available = static_cast<long>(out.size() - start);
  std::printf("output: %zu frames, the signal from frame %zu\n", out.size(),
              start);
  if (available < needed) {
    std::printf("FAIL: %ld of the signal's %ld frames are in the output\n",
                available, needed);
    return 1;
  }

  const char* names[] = {"1 or more", "below 0",
                         "NaN",       "+1/-1 alternating",
                         "0.5",       "1, special values in Input 1"};
  bool ok = true;
  long exact = 0;
  for (long s = 0; s < segments; ++s) {
    long first = 0, wrong = 0, neither = 0;
    for (long i = s * segment; i < (s + 1) * segment; ++i) {
      const uint32_t o = bits(out[start + static_cast<size_t>(i)]);
      const bool is1 = o == bits(in[static_cast<size_t>(3 * i)]);
      const bool is2 = o == bits(in[static_cast<size_t>(3 * i + 1)]);
      if (!is1 && !is2) {
        if (neither++ == 0) {
          std::printf("  frame %ld: output %08x, inputs %08x and %08x\n", i, o,
                      bits(in[static_cast<size_t>(3 * i)]),
                      bits(in[static_cast<size_t>(3 * i + 1)]));
        }
        continue;
      }
      first += is1;
      const float p = in[static_cast<size_t>(3 * i + 2)];
      if ((p >= 1.0f && !is1) || ((p < 0.0f || std::isnan(p)) && !is2)) {
        ++wrong;
      }
    }
    exact += segment - neither;
    bool holds = neither == 0 && wrong == 0;
    if (s == 4) {
      const double n = segment, bound = 6.0 * std::sqrt(n * 0.25);
      holds = holds && std::fabs(static_cast<double>(first) - n / 2) <= bound;
    }
    std::printf("  probability %-28s Input 1 %6ld of %ld, neither %ld, against "
                "the rule %ld: %s\n",
                names[s], first, segment, neither, wrong,
                holds ? "ok" : "FAIL");
    ok = ok && holds;
  }
  std::printf("%ld/%ld samples exact\n", exact, needed);
  return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  long segments = 6;
  bool find_start = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--no-specials") {
      segments = 5;
    } else if (a == "--find-start") {
      find_start = true;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() >= 2 && rest[0] == "make") {
    return make(rest[1].c_str(), rest.size() > 2 ? std::stol(rest[2]) : 0,
                segments);
  }
  if (rest.size() == 3 && rest[0] == "judge") {
    return judge(rest[1].c_str(), rest[2].c_str(), find_start, segments);
  }
  std::fprintf(stderr,
               "usage: judge_render make IN.wav [SILENCE_FRAMES] "
               "[--no-specials]\n"
               "       judge_render judge IN.wav OUT.wav [--find-start] "
               "[--no-specials]\n");
  return 2;
}
