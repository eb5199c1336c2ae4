// A plugin lives in its host's process, so it must leave the host's
// floating-point mode alone: loading the library, every descriptor call and
// unloading it keep the mode exactly as it was. Start-up code that a
// fast-math link pulls in would switch on flush-to-zero here, at dlopen,
// before any instance exists. The mode is read as the host meets it, by
// what arithmetic does, the same way on every processor. Its own
// executable, so that the dlopen below is the first in the process.

#include "support/module.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fenv.h>
#include <limits>
#include <string>
#include <vector>

using namespace tovric_test;

namespace {

struct FpMode {
  int rounding;            // the rounding direction
  int traps;               // the exceptions that trap
  bool subnormal_results;  // a product that is subnormal stays so
  bool subnormal_operands; // a subnormal operand is not read as zero
  uint64_t two_thirds;     // 2/3 in double: its rounding and precision

  bool operator==(const FpMode& o) const {
    return rounding == o.rounding && traps == o.traps &&
           subnormal_results == o.subnormal_results &&
           subnormal_operands == o.subnormal_operands &&
           two_thirds == o.two_thirds;
  }
};

std::string describe(const FpMode& m) {
  char text[200];
  std::snprintf(text, sizeof text,
                "rounding %d, traps %#x, subnormal results %s, subnormal "
                "operands %s, 2/3 = %#" PRIx64,
                m.rounding, static_cast<unsigned>(m.traps),
                m.subnormal_results ? "kept" : "flushed",
                m.subnormal_operands ? "read" : "read as zero", m.two_thirds);
  return text;
}

// What the host would see. volatile keeps the compiler from folding the
// arithmetic at build time.
FpMode read_mode() {
  FpMode m{};
  m.rounding = std::fegetround();
  m.traps = fegetexcept();
  volatile float smallest_normal = FLT_MIN, half = 0.5f, one = 1.0f;
  volatile float tiny = FLT_TRUE_MIN;
  const float product = smallest_normal * half;
  m.subnormal_results = std::fpclassify(product) == FP_SUBNORMAL;
  const float same = tiny * one;
  m.subnormal_operands = bits(same) == bits(FLT_TRUE_MIN);
  volatile double two = 2.0, three = 3.0;
  const double two_thirds = two / three;
  std::memcpy(&m.two_thirds, &two_thirds, sizeof two_thirds);
  return m;
}

// Runs the whole life of the library and one instance, and checks the
// environment after every step against the one the host had.
void expect_untouched_by_a_lifecycle(const char* host_mode) {
  const FpMode host = read_mode();
  std::vector<std::string> changed;
  auto check = [&](const char* step) {
    const FpMode now = read_mode();
    if (!(now == host)) {
      changed.push_back(std::string(step) + ": " + describe(now));
    }
  };

  void* library = dlopen(module_path(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  check("dlopen");
  auto entry =
      reinterpret_cast<DescriptorFunction>(dlsym(library, "lv2_descriptor"));
  ASSERT_NE(entry, nullptr);
  const LV2_Descriptor* d = entry(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(entry(1), nullptr);
  check("lv2_descriptor");

  const LV2_Feature* const no_features[] = {nullptr};
  LV2_Handle h = d->instantiate(d, 48000.0, bundle_dir, no_features);
  ASSERT_NE(h, nullptr);
  check("instantiate");
  constexpr uint32_t n = 1024;
  std::vector<float> in1(n, FLT_TRUE_MIN), in2(n, -FLT_TRUE_MIN), p(n), out(n);
  for (uint32_t i = 0; i < n; ++i) {
    p[i] = i % 4 == 0 ? std::numeric_limits<float>::quiet_NaN()
                      : static_cast<float>(i % 3) * 0.5f;
  }
  connect_all(d, h, in1.data(), in2.data(), p.data(), out.data());
  check("connect_port");
  d->run(h, n);
  check("run");
  d->cleanup(h);
  check("cleanup");
  dlclose(library);
  check("dlclose");

  EXPECT_TRUE(changed.empty())
      << host_mode << ", the host had " << describe(host) << "; changed at "
      << ::testing::PrintToString(changed);
}

TEST(FloatingPointEnvironment, LibraryLeavesTheHostsModeAlone) {
  const FpMode start = read_mode();
  ASSERT_TRUE(start.subnormal_results && start.subnormal_operands)
      << "the test starts flushed: " << describe(start);
  expect_untouched_by_a_lifecycle("default");

  // A host with a mode of its own: the plugin must not reset it either.
  // Processors without trapping refuse the trap; the rounding still counts.
  std::fesetround(FE_TOWARDZERO);
  feenableexcept(FE_DIVBYZERO);
  expect_untouched_by_a_lifecycle("round toward zero, division by zero traps");
  fedisableexcept(FE_DIVBYZERO);
  std::fesetround(FE_TONEAREST);
}

// Hosts may unmask floating-point exceptions to catch their own faults. A
// quiet NaN probability is legal input and must not raise invalid-operation
// there: the comparison has to be the quiet kind. The sticky flag shows it
// without a trap, so this holds under emulation too.
TEST(FloatingPointEnvironment, QuietNaNProbabilityRaisesNoException) {
  // The flag must be seen at all, or the test proves nothing: 0 / 0 raises
  // it on every IEEE machine.
  volatile float zero = 0.0f;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile float undefined = zero / zero;
  (void)undefined;
  ASSERT_NE(std::fetestexcept(FE_INVALID), 0)
      << "invalid-operation is not observable here";

  Module module;
  ASSERT_TRUE(module.loaded()) << dlerror();
  Instance inst(module.descriptor(), 256);
  for (size_t i = 0; i < inst.probability.size(); ++i) {
    // Both signs, and payloads other than the default one.
    set_bits(inst.probability[i], (i % 2 == 0 ? 0x7fc00000u : 0xffc00000u) |
                                      static_cast<uint32_t>(i));
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  inst.run();
  const bool invalid = std::fetestexcept(FE_INVALID) != 0;
  EXPECT_FALSE(invalid) << "the comparison raised invalid-operation";
  EXPECT_EQ(inst.out, inst.in2);
}

// A signalling NaN raises invalid-operation in a quiet comparison too, as
// IEEE says, where the compiler's code for it leaves the flag: some restore
// the flags that the compare instruction set. The plugin's comparison is
// held to what the same quiet comparison does here.
TEST(FloatingPointEnvironment, SignallingNaNProbabilityIsSeenByTheFlagTest) {
  // Its bits through an integer, so that the compiler knows no value to
  // fold the comparison with.
  volatile uint32_t raw = 0x7fa00000u;
  float signalling = 0.0f;
  set_bits(signalling, raw);
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile bool compared = std::islessequal(0.5f, signalling);
  (void)compared;
  const bool raises = std::fetestexcept(FE_INVALID) != 0;

  Module module;
  ASSERT_TRUE(module.loaded()) << dlerror();
  Instance inst(module.descriptor(), 16);
  fill_bits(inst.probability, 0x7fa00000u);
  std::feclearexcept(FE_ALL_EXCEPT);
  inst.run();
  const bool invalid = std::fetestexcept(FE_INVALID) != 0;
  EXPECT_EQ(inst.out, inst.in2);
  EXPECT_EQ(invalid, raises) << "a quiet comparison of a signalling NaN "
                             << (raises ? "raises" : "does not raise")
                             << " invalid-operation here, the plugin's "
                             << (invalid ? "does" : "does not");
}

} // namespace
