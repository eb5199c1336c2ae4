// tovric: a random selector.
//
// For every sample the plugin draws one value from libc's process-wide
// generator and passes the first input's sample to the output when the draw,
// as a fraction of RAND_MAX, does not exceed the probability port's sample at
// the same index; otherwise it passes the second input's sample.

#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char plugin_uri[] = "http://kuvet.example/plugins/kuvet/tovric";

enum PortIndex : uint32_t {
  TOVRIC_INPUT1 = 0,
  TOVRIC_INPUT2 = 1,
  TOVRIC_PROBABILITY = 2,
  TOVRIC_OUTPUT = 3,
};

// Buffer addresses only: all sample memory belongs to the host.
struct Selector {
  const float* input2;
  const float* probability;
  const float* input1;
  float* output;
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*,
                       const LV2_Feature* const*) {
  // The fields stay undefined until the host connects the ports.
  return static_cast<Selector*>(std::malloc(sizeof(Selector)));
}

void connect_port(LV2_Handle instance, uint32_t port, void* data_location) {
  Selector* self = static_cast<Selector*>(instance);
  switch (port) {
  case TOVRIC_INPUT1:
    self->input1 = static_cast<const float*>(data_location);
    break;
  case TOVRIC_INPUT2:
    self->input2 = static_cast<const float*>(data_location);
    break;
  case TOVRIC_PROBABILITY:
    self->probability = static_cast<const float*>(data_location);
    break;
  case TOVRIC_OUTPUT:
    self->output = static_cast<float*>(data_location);
    break;
  default:
    break;
  }
}

// A condition whose outcome is a coin toss: the compiler then prefers a
// conditional move to a branch that would mispredict half the time.
#if defined(__has_builtin)
#if __has_builtin(__builtin_expect_with_probability)
#define UNPREDICTABLE(condition)                                               \
  __builtin_expect_with_probability((condition), 1, 0.5)
#endif
#endif
#ifndef UNPREDICTABLE
#define UNPREDICTABLE(condition) (condition)
#endif

void run(LV2_Handle instance, uint32_t sample_count) {
  const Selector* self = static_cast<const Selector*>(instance);
  const float* const input1 = self->input1;
  const float* const input2 = self->input2;
  const float* const probability = self->probability;
  float* const output = self->output;

  // No restrict: the output may share a buffer with any input. Each index is
  // read before it is written and never read again, so that is safe.
  for (uint32_t i = 0; i < sample_count; ++i) {
    const float draw =
        static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
    // A NaN probability fails the test and selects the second input. Only
    // the selected sample is loaded.
    const float* const source =
        UNPREDICTABLE(draw <= probability[i]) ? input1 : input2;
    // Copy the bits: a float load could quiet a signalling NaN or flush a
    // subnormal on some platforms.
    std::memcpy(output + i, source + i, sizeof(float));
  }
}

void cleanup(LV2_Handle instance) {
  std::free(instance);
}

const LV2_Descriptor descriptor = {
    plugin_uri, instantiate, connect_port, nullptr,
    run,        nullptr,     cleanup,      nullptr,
};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &descriptor : nullptr;
}
