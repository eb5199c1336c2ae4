// What the benchmarks share: the plugin module loaded with dlopen as a host
// loads it, buffers for one instance, and the floor every run() is held to.
#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace tovric_bench {

enum Port : uint32_t { in1 = 0, in2 = 1, probability = 2, out = 3 };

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

inline const LV2_Descriptor* load_descriptor() {
  void* module = dlopen(TOVRIC_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    return nullptr;
  }
  using Entry = const LV2_Descriptor* (*)(uint32_t);
  auto entry = reinterpret_cast<Entry>(dlsym(module, "lv2_descriptor"));
  return entry != nullptr ? entry(0) : nullptr;
}

// One instance with host-owned buffers, probabilities set for the case.
struct Rig {
  Rig(const LV2_Descriptor* descriptor, Case c, uint32_t frames)
      : d(descriptor), in1(frames), in2(frames), probability(frames),
        out(frames) {
    uint64_t state = 0x9e3779b97f4a7c15u;
    for (uint32_t i = 0; i < frames; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      const float u = static_cast<float>(state >> 40) * 0x1p-24f;
      in1[i] = u;
      in2[i] = -u;
      probability[i] = c == Case::half     ? 0.5f
                       : c == Case::random ? u
                       : c == Case::ones   ? 1.0f
                       : c == Case::zeros  ? 0.0f
                                           : 0.5f;
    }
    const LV2_Feature* const no_features[] = {nullptr};
    handle = d->instantiate(d, 48000.0, "", no_features);
    d->connect_port(handle, Port::in1, in1.data());
    d->connect_port(handle, Port::in2, in2.data());
    d->connect_port(handle, Port::probability, probability.data());
    d->connect_port(handle, Port::out,
                    c == Case::aliased ? in1.data() : out.data());
  }
  ~Rig() {
    d->cleanup(handle);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  void run(uint32_t frames) {
    d->run(handle, frames);
  }

  const LV2_Descriptor* d;
  LV2_Handle handle = nullptr;
  std::vector<float> in1, in2, probability, out;
};

// The floor: the generator called once per sample, each value stored.
__attribute__((noinline)) inline void rand_floor(int* values, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    values[i] = std::rand();
  }
}

} // namespace tovric_bench
