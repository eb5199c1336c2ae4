// tovric: a random selector.
//
// For every sample the plugin draws one value from libc's process-wide
// generator and passes the first input's sample to the output when the draw,
// as a fraction of RAND_MAX, does not exceed the probability port's sample at
// the same index; otherwise it passes the second input's sample.

#include "ports.h"

#include <lv2/core/lv2.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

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

// Buffer addresses only: all sample memory belongs to the host.
struct Selector {
  const float* input2;
  const float* probability;
  const float* input1;
  float* output;
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*,
                       const LV2_Feature* const*) {
  // Unconnected until the host says otherwise: run() checks for that.
  Selector* self = static_cast<Selector*>(std::malloc(sizeof(Selector)));
  if (self != nullptr) {
    // Compilers fold a malloc followed by zeroing stores into calloc (Clang
    // 19 does), an import beyond the allocator and the generator. The empty
    // statement claims to use the block's memory, so the stores must follow
    // the allocation as written; it costs no instruction.
    __asm__ volatile("" : : "r"(self) : "memory");
    *self = Selector{nullptr, nullptr, nullptr, nullptr};
  }
  return self;
}

void connect_port(LV2_Handle instance, uint32_t port, void* data_location) {
  Selector* self = static_cast<Selector*>(instance);
  switch (port) {
  case tovric::in1:
    self->input1 = static_cast<const float*>(data_location);
    break;
  case tovric::in2:
    self->input2 = static_cast<const float*>(data_location);
    break;
  case tovric::probability:
    self->probability = static_cast<const float*>(data_location);
    break;
  case tovric::out:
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

// input1 when draw <= probability, input2 otherwise: a NaN probability
// compares false, so it takes input2. FIRST is input1's address and
// DIFFERENCE input1's address XOR input2's, both fixed for a block.
//
// The comparison is the quiet kind (islessequal): a quiet NaN probability
// raises no floating-point exception, which a host that unmasks them would
// trap. The outcome is a coin toss, so the pointer is chosen with
// arithmetic, never with a branch: at random probabilities a branch would
// mispredict every other sample. Compilers turn a plain ?: into a branch
// (at -O0, and at -O3 by path splitting), hence the mask.
inline const float* choose_source(float draw, float probability,
                                  uintptr_t first, uintptr_t difference) {
  // All ones when input2 is taken, zero when input1 is.
  uintptr_t take_second =
      static_cast<uintptr_t>(std::islessequal(draw, probability)) - 1u;
#if defined(__clang__) && defined(__aarch64__)
  // Knowing the mask is all ones or zero, Clang sees the choice of two
  // loads through the arithmetic; on arm64 at -O3 Clang 19 then branches
  // between them. The empty statement makes the mask a value it cannot
  // know, so the mask stays as written: two instructions a sample more than
  // a csel, as many as GCC's. Elsewhere Clang keeps its conditional move
  // (on x86-64 two instructions fewer than the mask), and GCC the
  // arithmetic as written.
  __asm__("" : "+r"(take_second));
#endif
  return reinterpret_cast<const float*>(first ^ (difference & take_second));
}

// Samples are copied as bits: a float load could quiet a signalling NaN (x87
// does) or flush a subnormal. The type may alias a float, and keeps the
// float's alignment, so that strict-alignment processors copy a word at once.
typedef uint32_t __attribute__((__may_alias__)) sample_bits;

void run(LV2_Handle instance, uint32_t sample_count) {
  const Selector* self = static_cast<const Selector*>(instance);
  const float* const input1 = self->input1;
  const float* const input2 = self->input2;
  const float* const probability = self->probability;
  float* const output = self->output;

  // LV2 hosts must connect every port before run(), but some leave one
  // unconnected (a file with fewer channels than inputs, say). Such a block
  // is skipped, drawing nothing and writing nothing, rather than crashing
  // the host's whole session.
  if (input1 == nullptr || input2 == nullptr || probability == nullptr ||
      output == nullptr) {
    return;
  }

  // The inputs as choose_source takes them, formed once: at -Os GCC would
  // form the XOR again for every sample.
  const uintptr_t first = reinterpret_cast<uintptr_t>(input1);
  const uintptr_t difference = first ^ reinterpret_cast<uintptr_t>(input2);

  // No restrict: the output may share a buffer with any input. Each index is
  // read before it is written and never read again, so that is safe.
  for (uint32_t i = 0; i < sample_count; ++i) {
    // The draw first: loading the probability before the call would keep it
    // on the stack across rand().
    const float draw = draw_fraction();
    const float* const source =
        choose_source(draw, probability[i], first, difference);
    // Only the selected sample is loaded.
    reinterpret_cast<sample_bits*>(output)[i] =
        reinterpret_cast<const sample_bits*>(source)[i];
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
