// tovric: a random selector.
//
// For every sample the plugin draws one value from libc's process-wide
// generator and passes the first input's sample to the output when the draw,
// as a fraction of RAND_MAX, does not exceed the probability port's sample at
// the same index; otherwise it passes the second input's sample.

#include <lv2/core/lv2.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Fast-math would break the rule (a NaN probability would take Input 1) and
// link start-up code that switches the whole host process to flush-to-zero.
// The CMake build turns it off for the plugin; this catches other builds.
#if defined(__FAST_MATH__) ||                                                  \
    (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "tovric must be built without -ffast-math, -Ofast or -ffinite-math-only"
#endif

namespace {

// The build passes the URI that the bundle's Turtle gives the plugin.
constexpr char plugin_uri[] = TOVRIC_URI;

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

// The draw as a 32-bit float. Where the compiler keeps floats in wider
// registers (x87), each step is rounded through memory so that ties fall as
// they do in single precision.
inline float draw_fraction() {
#if FLT_EVAL_METHOD == 0
  return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
#else
  volatile float value = static_cast<float>(std::rand());
  value = value / static_cast<float>(RAND_MAX);
  return value;
#endif
}

// input1 when draw <= probability, input2 otherwise (a NaN included). The
// outcome is a coin toss, so it must be a conditional move, never a branch:
// compilers turn a plain ?: into a branch at -O3, hence the instructions
// written out for the architectures we ship. Those comparisons are the quiet
// kind, so a NaN never raises an exception in a host that unmasks them.
inline const float* choose_source(float draw, float probability,
                                  const float* input1, const float* input2) {
#if defined(__x86_64__) && defined(__GNUC__)
  const float* source = input2;
  __asm__("ucomiss {%[draw], %[p]|%[p], %[draw]}\n\t"
          "cmovae {%[first], %[source]|%[source], %[first]}"
          : [source] "+r"(source)
          : [p] "x"(probability), [draw] "x"(draw), [first] "r"(input1)
          : "cc");
  return source;
#elif defined(__aarch64__) && defined(__GNUC__)
  const float* source;
  __asm__("fcmp %s[p], %s[draw]\n\t"
          "csel %x[source], %x[first], %x[second], ge"
          : [source] "=r"(source)
          : [p] "w"(probability), [draw] "w"(draw), [first] "r"(input1),
            [second] "r"(input2)
          : "cc");
  return source;
#else
  return draw <= probability ? input1 : input2;
#endif
}

void run(LV2_Handle instance, uint32_t sample_count) {
  const Selector* self = static_cast<const Selector*>(instance);
  const float* const input1 = self->input1;
  const float* const input2 = self->input2;
  const float* const probability = self->probability;
  float* const output = self->output;

  // No restrict: the output may share a buffer with any input. Each index is
  // read before it is written and never read again, so that is safe.
  for (uint32_t i = 0; i < sample_count; ++i) {
    // The draw first: loading the probability before the call would keep it
    // on the stack across rand().
    const float draw = draw_fraction();
    const float* const source =
        choose_source(draw, probability[i], input1, input2);
    // Only the selected sample is loaded, and as bits: a float load could
    // quiet a signalling NaN or flush a subnormal on some platforms.
    uint32_t sample;
    std::memcpy(&sample, source + i, sizeof sample);
    std::memcpy(output + i, &sample, sizeof sample);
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
