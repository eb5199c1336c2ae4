// A plugin lives in its host's process, so it must leave the host's
// floating-point environment alone: loading the library, every descriptor
// call and unloading it keep the rounding mode and the control register
// (MXCSR and the x87 control word, FPCR, FPSCR) exactly as they were. Start-up
// code that a fast-math link pulls in would switch on flush-to-zero here,
// at dlopen, before any instance exists. Its own executable, so that the
// dlopen below is the first in the process.

#include "support/module.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <fenv.h>
#include <string>
#include <vector>

using namespace tovric_test;

namespace {

#if defined(__x86_64__) || defined(__i386__)
// MXCSR, the SSE unit's control register. An i386 build assumes no SSE, but
// the machine that runs it has the register whenever the host may use it.
bool has_mxcsr() {
#if defined(__x86_64__)
  return true;
#else
  return __builtin_cpu_supports("sse");
#endif
}
uint32_t get_mxcsr() {
  uint32_t csr = 0;
  if (has_mxcsr()) {
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
  }
  return csr;
}
void set_mxcsr(uint32_t csr) {
  if (has_mxcsr()) {
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
  }
}
#endif

struct FpControl {
  int rounding;
  uint64_t control; // exception masks, rounding, flush-to-zero, and so on
  uint64_t x87 = 0; // the x87 control word, where there is one
  bool keeps_subnormals;

  bool operator==(const FpControl& o) const {
    return rounding == o.rounding && control == o.control && x87 == o.x87 &&
           keeps_subnormals == o.keeps_subnormals;
  }
};

std::string describe(const FpControl& c) {
  char text[160];
  std::snprintf(
      text, sizeof text,
      "rounding %d, control %#" PRIx64 ", x87 %#" PRIx64 ", subnormals %s",
      c.rounding, c.control, c.x87, c.keeps_subnormals ? "kept" : "flushed");
  return text;
}

// The control bits only: the sticky exception flags change with any
// arithmetic and are no part of the mode.
FpControl read_control() {
  FpControl c{};
  c.rounding = std::fegetround();
#if defined(__x86_64__) || defined(__i386__)
  c.control = get_mxcsr() & ~uint64_t{0x3f};
  uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  c.x87 = word;
#elif defined(__aarch64__)
  uint64_t fpcr = 0;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  c.control = fpcr;
#elif defined(__arm__)
  uint32_t fpscr = 0;
  __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
  c.control = fpscr & 0x07ff9f00u;
#endif
  // What the host would see: the smallest subnormal survives arithmetic.
  volatile float tiny = FLT_TRUE_MIN, one = 1.0f;
  const float product = tiny * one;
  c.keeps_subnormals = bits(product) == bits(FLT_TRUE_MIN);
  return c;
}

// Runs the whole life of the library and one instance, and checks the
// environment after every step against the one the host had.
void expect_untouched_by_a_lifecycle(const char* host_mode) {
  const FpControl host = read_control();
  std::vector<std::string> changed;
  auto check = [&](const char* step) {
    const FpControl now = read_control();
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
  ASSERT_TRUE(read_control().keeps_subnormals) << "the test starts flushed";
  expect_untouched_by_a_lifecycle("default");

  // A host with a mode of its own: the plugin must not reset it either.
  std::fesetround(FE_TOWARDZERO);
#if defined(__x86_64__) || defined(__i386__)
  set_mxcsr(get_mxcsr() | 0x8040u); // flush-to-zero and denormals-are-zero
#endif
  expect_untouched_by_a_lifecycle("round toward zero, flush-to-zero");
  std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
  set_mxcsr(get_mxcsr() & ~0x8040u);
#endif
}

// Hosts may unmask floating-point exceptions to catch their own faults. A
// quiet NaN probability is legal input and must not raise invalid-operation
// there: the comparison has to be the quiet kind. The sticky flag shows it
// without a trap, so this holds under emulation too. A signalling NaN does
// raise it, as every IEEE comparison does; the test pins that the flag is
// really seen, so that a machine which never sets it cannot pass.
TEST(FloatingPointEnvironment, QuietNaNProbabilityRaisesNoException) {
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

TEST(FloatingPointEnvironment, SignallingNaNProbabilityIsSeenByTheFlagTest) {
  Module module;
  ASSERT_TRUE(module.loaded()) << dlerror();
  Instance inst(module.descriptor(), 16);
  fill_bits(inst.probability, 0x7fa00000u);
  std::feclearexcept(FE_ALL_EXCEPT);
  inst.run();
  const bool invalid = std::fetestexcept(FE_INVALID) != 0;
  EXPECT_EQ(inst.out, inst.in2);
#if defined(__riscv)
  // GCC keeps the quiet comparison quiet here by restoring the flags that
  // the (signalling) compare instruction set, so nothing is left to see.
  (void)invalid;
#else
  EXPECT_TRUE(invalid) << "invalid-operation is not observable here";
#endif
}

} // namespace
