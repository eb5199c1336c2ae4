// What the benchmarks share with the tests: the module loaded with dlopen as
// a host loads it, and an instance on buffers of its own. Added here: the
// probability cases, and the floor every run() is held to.
#pragma once

#include "support/module.hpp"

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
    }
  }
};

// The floor: the generator called once per sample, each value stored.
__attribute__((noinline)) inline void rand_floor(int* values, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    values[i] = std::rand();
  }
}

} // namespace tovric_bench
