// The test signal that every host check feeds the plugin, and the judge of
// what comes out. Three channels (Input 1, Input 2, Probability) in
// segments of half a second at 48 kHz, each a probability case:
//
//   1 and 2.5 alternating, 0, -0.25 to -0.75, NaN, +1 and -1 alternating,
//   0.1, 0.25, 0.5, 0.9, a ramp from 0 to 1, and last (for hosts that carry
//   them) 1 with special values in Input 1: -0, subnormals, a NaN with a
//   payload, the largest float.
//
// The two inputs never share a value (opposite signs), so every output
// sample names its source; neither is ever 0 outside the specials, so the
// first sound of a recording that starts early marks the first frame.
// Every value is exact in a float and in a double, so that a mirror in
// another language (Ardour's Lua) makes the very same samples.
//
// The judge holds every output sample to one input at its own index; where
// the probability is 1 or more it must be Input 1, below 0 or NaN Input 2;
// elsewhere the count of Input 1 must lie within six standard deviations of
// the count the probabilities give (at 0, a draw of exactly 0 takes Input 1).
// Its chance of Input 1 is held to the rule's cases (rule_cases.txt) first:
// where they disagree, it judges nothing and fails.
#pragma once

#include "bits.hpp"
#include "rule_cases.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace tovric_test {
namespace test_signal {

constexpr long rate = 48000;
constexpr long segment_frames = rate / 2;

struct Frame {
  float input1, input2, probability;
};

const uint32_t specials[] = {
    0x80000000u, // -0
    0x00000001u, // the smallest subnormal
    0x807fffffu, // the largest negative subnormal
    0x7fc12345u, // a quiet NaN with a payload
    0x7f7fffffu, // the largest finite float
};

struct Segment {
  const char* name;
  float (*probability)(long i); // i: the frame's index in its segment
};

const Segment segments[] = {
    {"1 and 2.5", [](long i) { return i % 2 == 0 ? 1.0f : 2.5f; }},
    {"0", [](long) { return 0.0f; }},
    {"-0.25 to -0.75",
     [](long i) { return -0.25f * static_cast<float>(i % 3 + 1); }},
    {"NaN", [](long) { return std::nanf(""); }},
    {"+1 and -1 alternating", [](long i) { return i % 2 == 0 ? 1.0f : -1.0f; }},
    {"0.1", [](long) { return 0.1f; }},
    {"0.25", [](long) { return 0.25f; }},
    {"0.5", [](long) { return 0.5f; }},
    {"0.9", [](long) { return 0.9f; }},
    // Steps of 1/65536: exact in every float type.
    {"a ramp from 0 to 1",
     [](long i) {
       return static_cast<float>(i * 65536 / segment_frames) / 65536.0f;
     }},
    {"1, special values in Input 1", [](long) { return 1.0f; }},
};
constexpr long segment_count = static_cast<long>(std::size(segments));

// Hosts that clamp or flush samples get the signal without its last
// segment.
inline long frames(bool with_specials) {
  return (with_specials ? segment_count : segment_count - 1) * segment_frames;
}

inline Frame at(long frame) {
  const long s = frame / segment_frames, i = frame % segment_frames;
  Frame f{static_cast<float>(frame % 1000 + 1) / 2048.0f,
          -static_cast<float>(frame % 777 + 1) / 2048.0f,
          segments[s].probability(i)};
  if (s == segment_count - 1) {
    set_bits(f.input1,
             specials[static_cast<size_t>(frame) % std::size(specials)]);
  }
  return f;
}

// The chance of Input 1 at a probability: a draw is rand() / RAND_MAX, so
// at 0 it is the chance of a draw of exactly 0, one value in RAND_MAX + 1
// (one in 2^31 with glibc, one in 32,768 with Windows' C runtime).
inline double chance(float p) {
  if (std::isnan(p) || p < 0.0f) {
    return 0.0;
  }
  if (p >= 1.0f) {
    return 1.0;
  }
  return p == 0.0f ? 1.0 / (static_cast<double>(RAND_MAX) + 1.0)
                   : static_cast<double>(p);
}

// Where chance() disagrees with a row of the rule's cases that holds for
// this generator, one line each; empty when it agrees with every one. A
// draw that takes Input 1 makes its chance more than 0, and every draw
// taking Input 1 (any draw, or the largest) makes it 1; Input 2 likewise
// makes it less than 1, and 0 at any draw or the smallest.
inline std::string rule_disagreements(const RuleTable& table) {
  if (!table.error.empty()) {
    return "the rule's cases: " + table.error + "\n";
  }
  std::string lines;
  long held = 0;
  for (const RuleCase& row : table.rows) {
    if (!holds_for(row, RAND_MAX)) {
      continue;
    }
    ++held;
    float p;
    set_bits(p, row.probability);
    const double c = chance(p);
    const std::vector<long> draws = draws_of(row, RAND_MAX);
    const bool every = row.draw_kind == RuleCase::Draw::any;
    const bool agrees =
        row.input == 1
            ? c > 0.0 && (c == 1.0 || !(every || draws[0] == RAND_MAX))
            : c < 1.0 && (c == 0.0 || !(every || draws[0] == 0));
    if (!agrees) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "line %d (%s): Input %d, but the judge's chance of Input 1 "
                    "is %g\n",
                    row.line, row.name.c_str(), row.input, c);
      lines += line;
    }
  }
  if (held == 0) {
    lines = "the rule's cases hold none for this generator's RAND_MAX\n";
  }
  return lines;
}

struct Verdict {
  bool pass = true;
  long exact = 0;  // samples that are one of the two inputs
  long needed = 0; // samples judged
  std::string report;
};

// Judges OUT[0], OUT[stride], ... as the plugin's output for the signal's
// first frames(WITH_SPECIALS) frames.
inline Verdict judge(const float* out, long out_frames, long stride,
                     bool with_specials) {
  Verdict v;
  v.needed = frames(with_specials);
  // A judge whose rule is not the rule's cases' judges nothing.
  const std::string disagreements = rule_disagreements(rule_table());
  if (!disagreements.empty()) {
    v.report =
        "FAIL: the judge disagrees with the rule's cases:\n" + disagreements;
    v.pass = false;
    return v;
  }
  char line[256];
  if (out_frames < v.needed) {
    std::snprintf(line, sizeof line,
                  "FAIL: %ld of the signal's %ld frames are in the output\n",
                  out_frames, v.needed);
    v.report = line;
    v.pass = false;
    return v;
  }
  for (long s = 0; s * segment_frames < v.needed; ++s) {
    long first = 0, neither = 0, wrong = 0, first_fault = -1;
    double mean = 0.0, variance = 0.0;
    for (long frame = s * segment_frames; frame < (s + 1) * segment_frames;
         ++frame) {
      const Frame f = at(frame);
      const uint32_t o = bits(out[frame * stride]);
      const bool is1 = o == bits(f.input1), is2 = o == bits(f.input2);
      const double c = chance(f.probability);
      mean += c;
      variance += c * (1.0 - c);
      const bool against = (c == 1.0 && !is1) || (c == 0.0 && !is2);
      if (!is1 && !is2) {
        ++neither;
      } else if (against) {
        ++wrong;
      }
      if ((against || (!is1 && !is2)) && first_fault < 0) {
        first_fault = frame;
      }
      first += is1;
    }
    v.exact += segment_frames - neither;
    const double bound = std::fmax(1.0, 6.0 * std::sqrt(variance));
    const bool holds = neither == 0 && wrong == 0 &&
                       std::fabs(static_cast<double>(first) - mean) <= bound;
    std::snprintf(line, sizeof line,
                  "  probability %-28s Input 1 %6ld of %ld (expected %.0f +- "
                  "%.0f), neither %ld, against the rule %ld: %s\n",
                  segments[s].name, first, segment_frames, mean, bound, neither,
                  wrong, holds ? "ok" : "FAIL");
    v.report += line;
    if (first_fault >= 0) {
      const Frame f = at(first_fault);
      std::snprintf(line, sizeof line,
                    "    first fault at frame %ld: output %08x, inputs %08x "
                    "and %08x\n",
                    first_fault, bits(out[first_fault * stride]),
                    bits(f.input1), bits(f.input2));
      v.report += line;
    }
    v.pass = v.pass && holds;
  }
  std::snprintf(line, sizeof line, "%ld/%ld samples exact\n", v.exact,
                v.needed);
  v.report += line;
  return v;
}

} // namespace test_signal
} // namespace tovric_test
