// What the benchmarks share with the tests: the module loaded with dlopen as
// a host loads it, and an instance on buffers of its own. Added here: the
// probability cases, and the floor every run() is held to.
#pragma once

#include "support/module.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tovric_bench {

using tovric_test::Instance;
using tovric_test::Module;

enum class Case { half, random, ones, zeros, aliased };

inline const char* case_name(Case c) {
  switch (c) {
  case Case::half:
    return "half";
  case Case::random:
    return "random";
  case Case::ones:
    return "ones";
  case Case::zeros:
    return "zeros";
  case Case::aliased:
    return "aliased";
  }
  return "?";
}

// An instance whose probabilities follow the case; `aliased` connects the
// output to Input 1's buffer.
struct Rig : Instance {
  Rig(const LV2_Descriptor* d, Case c, uint32_t frames) : Instance(d, frames) {
    tovric_test::SignalSource src(0x9e3779b97f4a7c15u);
    for (uint32_t i = 0; i < frames; ++i) {
      const float u = src.uniform(0.0f, 1.0f);
      in1[i] = u;
      in2[i] = -u;
      probability[i] = c == Case::random  ? u
                       : c == Case::ones  ? 1.0f
                       : c == Case::zeros ? 0.0f
                                          : 0.5f;
    }
    if (c == Case::aliased) {
      connect(tovric_test::Port::out, in1.data());
      output = in1.data();
    }
  }
  const float* output = out.data(); // the buffer the output port writes
};

// The stream a rig runs, read back from its buffers rather than from the
// case it was made for: "aliased" where the output is Input 1's buffer,
// "ones", "zeros" or "half" where every probability is 1, 0 or 0.5,
// "random" where they spread over [0, 1], and "other" for anything else.
// A benchmark refuses to time a case under a name whose stream it does not
// run.
inline const char* stream_of(const Rig& rig, uint32_t frames) {
  if (frames == 0) {
    return "other";
  }
  if (rig.output == rig.in1.data()) {
    return "aliased";
  }
  float least = rig.probability[0], most = least;
  for (uint32_t i = 0; i < frames; ++i) {
    least = std::min(least, rig.probability[i]);
    most = std::max(most, rig.probability[i]);
  }
  if (least == most) {
    return least == 1.0f   ? "ones"
           : least == 0.0f ? "zeros"
           : least == 0.5f ? "half"
                           : "other";
  }
  return least >= 0.0f && most <= 1.0f && most - least > 0.9f ? "random"
                                                              : "other";
}

// The floor: the generator called once per sample, each value stored.
__attribute__((noinline)) inline void rand_floor(int* values, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    values[i] = std::rand();
  }
}

} // namespace tovric_bench
