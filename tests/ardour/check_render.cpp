// Judges the Ardour test's render: channel 1 of render.wav, sample by
// sample, against the rule and the test signals that tovric_test_signal.lua
// generates (the same definitions, here in C++). Prints what it found and
// exits 0 when every segment holds.

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Also the length of one segment in frames: each lasts one second.
constexpr long rate = 48000;

// Climbs from 1/2048 to 1000/2048 and restarts at position 1000. Small integers over a power of
// two are exact in a float, so bits can be compared.
float input1(long pos) {
  return static_cast<float>(pos % 1000 + 1) / 2048.0f;
}
// Negative everywhere, so no sample can be mistaken for Input 1's; position 777 is back at
// -1/2048.
float input2(long pos) {
  return -static_cast<float>(pos % 777 + 1) / 2048.0f;
}

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// For alternating, even positions must come from Input 1 and odd ones from Input 2. For binomial
// either input is right, and only the count is judged.
struct Segment {
  const char* probability;
  enum { first, second, alternating, binomial } expect;
};

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_render RENDER.wav\n");
    return 2;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
  if (file == nullptr) {
    std::printf("FAIL: cannot read %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  // Interleaved: channel 1 of frame pos is at pos * channels. The buffer starts as zeros, which
  // match neither signal.
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);

  const Segment segments[] = {
      {"1 or more (1 and 2.5)", Segment::first},
      {"below 0 (-0.25 to -0.75)", Segment::second},
      {"NaN", Segment::second},
      {"+1 and -1 alternating", Segment::alternating},
      {"0.5", Segment::binomial},
  };
  // Five segments make 240000 frames; any other length would shift or cut the segments.
  const long needed = rate * static_cast<long>(std::size(segments));
  if (info.frames != needed) {
    std::printf("FAIL: %ld frames rendered, %ld expected\n",
                static_cast<long>(info.frames), needed);
    return 1;
  }
  bool pass = true;
  for (size_t s = 0; s < std::size(segments); ++s) {
    long first = 0, wrong = 0, first_wrong = -1;
    // The position counts from the start of the render, not of the segment, because both signals
    // are defined that way. Segment 3 starts at 144000, an even position, so it opens with Input
    // 1.
    for (long pos = static_cast<long>(s) * rate;
         pos < static_cast<long>(s + 1) * rate; ++pos) {
      const uint32_t out =
          bits(frames[static_cast<size_t>(pos * info.channels)]);
      const bool is_first = out == bits(input1(pos));
      const bool is_second = out == bits(input2(pos));
      bool right = is_first || is_second;
      switch (segments[s].expect) {
      case Segment::first:
        right = is_first;
        break;
      case Segment::second:
        right = is_second;
        break;
      case Segment::alternating:
        right = pos % 2 == 0 ? is_first : is_second;
        break;
      case Segment::binomial:
        break;
      }
      first += is_first;
      // The increment happens on each wrong sample, but only the first one's position is kept.
      if (!right && wrong++ == 0) {
        first_wrong = pos;
      }
    }
    bool ok = wrong == 0;
    char extra[96] = "";
    if (segments[s].expect == Segment::binomial) {
      // Six standard deviations of a binomial(rate, 0.5).
      const double bound = 6.0 * std::sqrt(rate * 0.25);
      // The square root of 12000 is about 109.5, so the count may lie about 657 either side of
      // 24000.
      ok = ok && std::fabs(static_cast<double>(first) - rate * 0.5) <= bound;
      std::snprintf(extra, sizeof extra, ", bound %.0f +- %.0f", rate * 0.5,
                    bound);
    }
    std::printf("%s: probability %s: %ld of %ld from Input 1%s",
                ok ? "ok" : "FAIL", segments[s].probability, first, rate,
                extra);
    if (wrong > 0) {
      std::printf(", %ld wrong samples, the first at %ld", wrong, first_wrong);
    }
    std::printf("\n");
    pass = pass && ok;
  }
  std::printf("%s\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
