// The plugin as a host sees it: the built module, loaded with dlopen and
// driven through its descriptor. rand() is overridden by support/, so each
// test can count the draws, script them, or seed libc's generator.
// The rule's reference works the draw out in integers (rounding to 24 bits,
// over 2^31) instead of restating the plugin's float expression, and rows
// where float rounding decides pin it; guard pages fault on any touch of a
// buffer a block must leave alone; a seeded render's digest is the same on
// every processor.

#include "support/guard_page.hpp"
#include "support/module.hpp"
#include "support/rule_cases.hpp"
#include "support/scripted_rand.hpp"
#include "support/test_signal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ios>
#include <limits>
#include <string>
#include <vector>

using namespace tovric_test;

namespace {

// See SeededOutputIsTheSameOnEveryBuild.
constexpr uint64_t seeded_digest = 0xf24856730545debdu;
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

static_assert(RAND_MAX == 2147483647, "the draws below assume glibc's rand()");

// The draw the rule defines, worked out in integers rather than with the
// plugin's float expression: rand()'s value rounded to 24 significant bits
// (to nearest, ties to even), as converting it to a float does, over RAND_MAX
// as a float, which is 2^31. The result is exact in double, so comparing it
// in double compares the two 32-bit floats.
double rule_draw(int value) {
  auto v = static_cast<uint32_t>(value);
  int shift = 0;
  while ((v >> shift) >= (1u << 24)) {
    ++shift;
  }
  if (shift > 0) {
    const uint32_t rest = v & ((1u << shift) - 1), half = 1u << (shift - 1);
    v >>= shift;
    if (rest > half || (rest == half && (v & 1u) != 0)) {
      ++v;
    }
    v <<= shift;
  }
  return std::ldexp(static_cast<double>(v), -31);
}

// What the output must be, given the draws the generator returned.
std::vector<uint32_t> reference(const std::vector<int>& draws,
                                const std::vector<float>& in1,
                                const std::vector<float>& in2,
                                const std::vector<float>& probability) {
  std::vector<uint32_t> out(draws.size());
  for (size_t i = 0; i < draws.size(); ++i) {
    const bool first =
        rule_draw(draws[i]) <= static_cast<double>(probability[i]);
    out[i] = bits(first ? in1[i] : in2[i]);
  }
  return out;
}

std::vector<int> libc_draws(unsigned seed, size_t n) {
  std::srand(seed);
  std::vector<int> draws(n);
  for (int& d : draws) {
    d = libc_rand();
  }
  std::srand(seed);
  return draws;
}

std::vector<uint32_t> output_bits(const std::vector<float>& out) {
  std::vector<uint32_t> b(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    b[i] = bits(out[i]);
  }
  return b;
}

// Inputs with distinct values per index, probabilities spread over and
// beyond [0, 1] with a sprinkling of NaN and infinities.
void fill_mixed(Instance& inst, uint64_t seed) {
  SignalSource src(seed);
  for (size_t i = 0; i < inst.out.size(); ++i) {
    inst.in1[i] = src.uniform(1.0f, 2.0f);
    inst.in2[i] = src.uniform(-2.0f, -1.0f);
    const uint32_t kind = src.next() % 64;
    inst.probability[i] = kind == 0   ? nan_f
                          : kind == 1 ? inf_f
                          : kind == 2 ? -inf_f
                                      : src.uniform(-0.25f, 1.25f);
  }
}

class PluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(module.loaded()) << dlerror();
    d = module.descriptor();
    ASSERT_NE(d, nullptr);
    unscript_rand();
    reset_rand_calls();
  }
  void TearDown() override {
    unscript_rand();
  }

  Module module;
  const LV2_Descriptor* d = nullptr;
};

TEST_F(PluginTest, DescriptorTable) {
  EXPECT_STREQ(d->URI, plugin_uri);
  EXPECT_NE(d->instantiate, nullptr);
  EXPECT_NE(d->connect_port, nullptr);
  EXPECT_EQ(d->activate, nullptr);
  EXPECT_NE(d->run, nullptr);
  EXPECT_EQ(d->deactivate, nullptr);
  EXPECT_NE(d->cleanup, nullptr);
  EXPECT_EQ(d->extension_data, nullptr);
  EXPECT_EQ(module.entry()(0), d) << "index 0 must always give one address";
  for (uint32_t index : {1u, 2u, 3u, 4u, 1000u, UINT32_MAX}) {
    EXPECT_EQ(module.entry()(index), nullptr) << "index " << index;
  }
  EXPECT_EQ(rand_calls(), 0u);
}

TEST_F(PluginTest, InstantiatesWhateverRateAndBundlePath) {
  const double rates[] = {0.0,     1.0,      22050.0, 44100.0,
                          48000.0, 192000.0, 768000.0};
  const char* paths[] = {bundle_dir, "", "/nonexistent/bundle.lv2/"};
  for (double rate : rates) {
    for (const char* path : paths) {
      const LV2_Feature* const no_features[] = {nullptr};
      LV2_Handle h = d->instantiate(d, rate, path, no_features);
      ASSERT_NE(h, nullptr) << "rate " << rate << " path '" << path << "'";
      d->cleanup(h);
    }
  }
  EXPECT_EQ(rand_calls(), 0u) << "instantiate must not draw";
}

TEST_F(PluginTest, PortIndexAboveThreeIsIgnored) {
  Instance inst(d, 64);
  ASSERT_NE(inst.handle(), nullptr);
  fill_mixed(inst, 1);
  std::vector<float> stray(64, 99.0f);
  for (uint32_t port : {4u, 5u, 64u, 0x80000000u, UINT32_MAX}) {
    inst.connect(port, stray.data());
    inst.connect(port, nullptr);
  }
  script_rand({0});
  std::fill(inst.probability.begin(), inst.probability.end(), 1.0f);
  inst.run();
  EXPECT_EQ(output_bits(inst.out), output_bits(inst.in1));
  std::fill(inst.probability.begin(), inst.probability.end(), -1.0f);
  inst.run();
  EXPECT_EQ(output_bits(inst.out), output_bits(inst.in2));
  EXPECT_EQ(std::count(stray.begin(), stray.end(), 99.0f), 64);
}

TEST_F(PluginTest, NextRunUsesLatestBuffers) {
  Instance inst(d, 32);
  std::vector<float> other_in1(32, 7.0f), other_in2(32, -7.0f),
      other_out(32, 0.0f), always(32, 1.0f), never(32, -1.0f);
  std::fill(inst.in1.begin(), inst.in1.end(), 1.0f);
  std::fill(inst.in2.begin(), inst.in2.end(), -1.0f);

  inst.connect(Port::probability, always.data());
  inst.connect(Port::in1, other_in1.data());
  inst.run();
  EXPECT_EQ(inst.out, other_in1);

  inst.connect(Port::probability, never.data());
  inst.connect(Port::in2, other_in2.data());
  inst.connect(Port::out, other_out.data());
  std::fill(inst.out.begin(), inst.out.end(), 0.5f);
  inst.run();
  EXPECT_EQ(other_out, other_in2);
  EXPECT_EQ(std::count(inst.out.begin(), inst.out.end(), 0.5f), 32)
      << "the old output buffer was written after it was disconnected";
}

TEST_F(PluginTest, InstancesKeepToTheirOwnBuffers) {
  constexpr uint32_t n = 512;
  Instance a(d, n), b(d, n);
  fill_mixed(a, 11);
  fill_mixed(b, 22);
  std::fill(b.out.begin(), b.out.end(), 42.0f);
  const std::vector<int> draws = libc_draws(5, n);
  a.run();
  EXPECT_EQ(output_bits(a.out), reference(draws, a.in1, a.in2, a.probability));
  EXPECT_EQ(std::count(b.out.begin(), b.out.end(), 42.0f), n);

  // Alternating blocks: each instance takes the next draws of the shared
  // generator, and writes its own output alone.
  const std::vector<int> shared = libc_draws(6, 2 * n);
  b.run();
  a.run();
  EXPECT_EQ(output_bits(b.out), reference({shared.begin(), shared.begin() + n},
                                          b.in1, b.in2, b.probability));
  EXPECT_EQ(output_bits(a.out), reference({shared.begin() + n, shared.end()},
                                          a.in1, a.in2, a.probability));
}

// The rows of the rule's cases (support/rule_cases.txt) that hold for
// glibc's generator, through the plugin, one scripted draw a sample: each
// draw a row names must take its input, in the plugin and in the reference
// above. What went wrong, one line a row.
std::vector<std::string> rule_case_faults(const LV2_Descriptor* d,
                                          const std::vector<RuleCase>& rows) {
  std::vector<int> draws;
  std::vector<float> probability;
  std::vector<const RuleCase*> of;
  for (const RuleCase& row : rows) {
    if (holds_for(row, RAND_MAX)) {
      for (long draw : draws_of(row, RAND_MAX)) {
        draws.push_back(static_cast<int>(draw));
        probability.push_back(0.0f);
        set_bits(probability.back(), row.probability);
        of.push_back(&row);
      }
    }
  }
  std::vector<std::string> faults;
  if (draws.empty()) {
    faults.push_back("no case holds for glibc's generator");
    return faults;
  }
  Instance inst(d, draws.size());
  for (size_t i = 0; i < draws.size(); ++i) {
    inst.in1[i] = 1.0f;
    inst.in2[i] = 2.0f;
    inst.probability[i] = probability[i];
  }
  script_rand(draws);
  reset_rand_calls();
  inst.run();
  unscript_rand();
  if (rand_calls() != draws.size()) {
    faults.push_back(std::to_string(rand_calls()) + " draws for " +
                     std::to_string(draws.size()) + " samples");
  }
  const std::vector<uint32_t> want =
      reference(draws, inst.in1, inst.in2, inst.probability);
  for (size_t i = 0; i < draws.size(); ++i) {
    const int took = inst.out[i] == 1.0f ? 1 : 2;
    const int reference_takes = want[i] == bits(1.0f) ? 1 : 2;
    if (took != of[i]->input || reference_takes != of[i]->input) {
      faults.push_back("line " + std::to_string(of[i]->line) + " (" +
                       of[i]->name + "), rand() " + std::to_string(draws[i]) +
                       ": the plugin took Input " + std::to_string(took) +
                       ", the reference Input " +
                       std::to_string(reference_takes));
    }
  }
  return faults;
}

// The rule at its boundaries: the ties at 0, 0.5 and 1, the ends of the
// draws, NaN, the infinities, and where float rounding decides (a draw
// worked out in double, or with the excess precision of x87 registers,
// falls the other way).
TEST_F(PluginTest, SelectionRuleAtTheBoundaries) {
  const RuleTable& table = rule_table();
  ASSERT_EQ(table.error, "");
  EXPECT_EQ(rule_case_faults(d, table.rows), std::vector<std::string>{});
}

// Each row decides: the table with any one row's input changed fails that
// row, in the plugin; and where the row fixes the outcome at an end of the
// draws (any draw, the smallest, the largest), in the judge of renders too.
TEST_F(PluginTest, TheRuleCasesWithOneChangedFail) {
  const std::vector<RuleCase>& rows = rule_table().rows;
  size_t held = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<RuleCase> changed = rows;
    changed[i].input = 3 - rows[i].input;
    const std::string line = "line " + std::to_string(rows[i].line) + " ";
    if (holds_for(rows[i], RAND_MAX)) {
      ++held;
      const std::vector<std::string> faults = rule_case_faults(d, changed);
      ASSERT_FALSE(faults.empty()) << rows[i].name;
      EXPECT_EQ(faults[0].rfind(line, 0), 0u) << faults[0];
    }
    const std::vector<long> draws = draws_of(rows[i], RAND_MAX);
    if (holds_for(rows[i], RAND_MAX) &&
        (rows[i].draw_kind == RuleCase::Draw::any || draws[0] == 0 ||
         draws[0] == RAND_MAX)) {
      EXPECT_NE(
          test_signal::rule_disagreements(RuleTable{changed, ""}).find(line),
          std::string::npos)
          << rows[i].name;
    }
  }
  EXPECT_GT(held, 0u);
}

// The table's reader refuses a line that is no row, naming it, and a
// table without rows; the judge of renders then judges nothing.
TEST(RuleCases, BadTablesAreRefused) {
  const struct {
    const char* text;
    const char* error;
  } tables[] = {
      {"", "no cases"},
      {"# only a comment\n\n", "no cases"},
      {"any any 3f800000 1\n", "line 1: five columns"},
      {"any any 3f800000\n", "line 1: five columns"},
      {"0 any 3f800000 1 p 1\n", "line 1: rand_max"},
      {"-1 any 3f800000 1 p 1\n", "line 1: rand_max"},
      {"any -1 3f800000 1 p 1\n", "line 1: draw"},
      {"32767 32768 3f800000 1 p 1\n", "line 1: draw"},
      {"any some 3f800000 1 p 1\n", "line 1: draw"},
      {"any any 1.0 1 p 1\n", "line 1: probability"},
      {"any any 3f80000 1 p 1\n", "line 1: probability"},
      {"any any 3f800000 0 p 1\n", "line 1: input"},
      {"any any 3f800000 1 p 1\nany any 40000000 3 p 2\n", "line 2: input"},
  };
  for (const auto& t : tables) {
    const RuleTable table = read_rule_cases(t.text);
    EXPECT_EQ(table.error.rfind(t.error, 0), 0u)
        << "'" << t.text << "' gave '" << table.error << "'";
    EXPECT_NE(test_signal::rule_disagreements(table), "") << t.text;
  }
  const RuleTable one =
      read_rule_cases("  any  any\t3f800000 1  probability 1 \n");
  ASSERT_EQ(one.error, "");
  ASSERT_EQ(one.rows.size(), 1u);
  EXPECT_EQ(one.rows[0].name, "probability 1");
  EXPECT_EQ(one.rows[0].probability, 0x3f800000u);
  EXPECT_EQ(test_signal::rule_disagreements(one), "");
  // Rows for another generator alone: nothing holds for this one.
  EXPECT_NE(test_signal::rule_disagreements(
                read_rule_cases("12345 any 3f800000 1 probability 1\n")),
            "");
}

TEST_F(PluginTest, MatchesReferenceWithSeededGenerator) {
  constexpr size_t frames = 1 << 16;
  for (uint32_t block : {1u, 7u, 256u, 4096u, 65536u}) {
    Instance inst(d, frames);
    fill_mixed(inst, block);
    const std::vector<int> draws = libc_draws(block * 31u + 1u, frames);
    for (size_t pos = 0; pos < frames; pos += block) {
      const uint32_t len =
          static_cast<uint32_t>(std::min<size_t>(block, frames - pos));
      inst.connect_at(pos);
      inst.run(len);
    }
    EXPECT_EQ(output_bits(inst.out),
              reference(draws, inst.in1, inst.in2, inst.probability))
        << "block size " << block;
  }
}

TEST_F(PluginTest, OneDrawPerSample) {
  const float probabilities[] = {0.0f, 1.0f, -1.0f, 2.0f, 0.5f, nan_f};
  for (uint32_t n : {1u, 17u, 4096u}) {
    for (float p : probabilities) {
      Instance inst(d, n);
      std::fill(inst.probability.begin(), inst.probability.end(), p);
      reset_rand_calls();
      inst.run();
      EXPECT_EQ(rand_calls(), n) << "n " << n << " p " << p;
    }
  }
}

TEST_F(PluginTest, ZeroSamplesTouchNothing) {
  GuardPage g1, g2, gp, gout;
  ASSERT_TRUE(g1.ok() && g2.ok() && gp.ok() && gout.ok());
  const LV2_Feature* const no_features[] = {nullptr};
  LV2_Handle h = d->instantiate(d, 48000.0, bundle_dir, no_features);
  ASSERT_NE(h, nullptr);
  connect_all(d, h, g1.data(), g2.data(), gp.data(), gout.data());
  d->run(h, 0);
  d->cleanup(h);
  EXPECT_EQ(rand_calls(), 0u);
}

// Some hosts run a plugin with a port left unconnected (ecasound does, for a
// file with fewer channels than inputs). Such a block must neither crash
// nor draw nor write; the next fully connected block works as usual.
TEST_F(PluginTest, UnconnectedPortSkipsTheBlock) {
  constexpr uint32_t n = 64;
  const LV2_Feature* const no_features[] = {nullptr};
  for (uint32_t missing = 0; missing < tovric::port_count; ++missing) {
    for (const bool never_connected : {true, false}) {
      SCOPED_TRACE("port " + std::to_string(missing) +
                   (never_connected ? ", never connected" : ", set to null"));
      // The other ports sit on guard pages: any access to them would crash
      // here, so the block provably touched nothing.
      GuardPage pages[tovric::port_count];
      LV2_Handle h = d->instantiate(d, 48000.0, bundle_dir, no_features);
      ASSERT_NE(h, nullptr);
      for (uint32_t port = 0; port < tovric::port_count; ++port) {
        ASSERT_TRUE(pages[port].ok());
        if (port != missing) {
          d->connect_port(h, port, pages[port].data());
        } else if (!never_connected) {
          d->connect_port(h, port, nullptr);
        }
      }
      reset_rand_calls();
      d->run(h, n);
      EXPECT_EQ(rand_calls(), 0u);

      // Connected at last, the instance runs as any other.
      std::vector<float> in1(n, 1.0f), in2(n, 2.0f), p(n, 1.0f), out(n, 0.0f);
      connect_all(d, h, in1.data(), in2.data(), p.data(), out.data());
      d->run(h, n);
      EXPECT_EQ(rand_calls(), n);
      EXPECT_EQ(out, in1);
      d->cleanup(h);
    }
  }
}

TEST_F(PluginTest, ReadsOnlyTheSelectedInput) {
  constexpr size_t n = 1024;
  GuardPage guard;
  ASSERT_TRUE(guard.ok());
  struct Row {
    float probability;
    Port guarded;
    Port expected;
  };
  for (const Row& row :
       {Row{1.0f, Port::in2, Port::in1}, Row{-1.0f, Port::in1, Port::in2},
        Row{nan_f, Port::in1, Port::in2}}) {
    Instance inst(d, n);
    fill_mixed(inst, 3);
    std::fill(inst.probability.begin(), inst.probability.end(),
              row.probability);
    inst.connect(row.guarded, guard.data());
    inst.run();
    const auto& expected = row.expected == Port::in1 ? inst.in1 : inst.in2;
    EXPECT_EQ(output_bits(inst.out), output_bits(expected))
        << "p " << row.probability;
  }
}

TEST_F(PluginTest, CopiesSamplesBitForBit) {
  const auto& patterns = special_samples;
  const size_t n = sizeof patterns / sizeof patterns[0];
  for (const float p : {1.0f, -1.0f}) {
    Instance inst(d, n);
    for (size_t i = 0; i < n; ++i) {
      set_bits(inst.in1[i], patterns[i]);
      set_bits(inst.in2[i], patterns[n - 1 - i]);
    }
    std::fill(inst.probability.begin(), inst.probability.end(), p);
    inst.run();
    // Against the patterns themselves, not the input buffers: a harness
    // that quieted a NaN on the way in would otherwise hide the fault.
    std::vector<uint32_t> expected(n);
    for (size_t i = 0; i < n; ++i) {
      expected[i] = p > 0 ? patterns[i] : patterns[n - 1 - i];
    }
    EXPECT_EQ(output_bits(inst.out), expected);
  }
}

TEST_F(PluginTest, InPlaceOnEachInputMatchesSeparateBuffers) {
  constexpr size_t n = 8192;
  Instance separate(d, n);
  fill_mixed(separate, 77);
  std::srand(123);
  separate.run();
  const std::vector<uint32_t> expected = output_bits(separate.out);

  for (Port shared : {Port::in1, Port::in2, Port::probability}) {
    Instance inst(d, n);
    fill_mixed(inst, 77);
    std::vector<float>& buffer = shared == Port::in1   ? inst.in1
                                 : shared == Port::in2 ? inst.in2
                                                       : inst.probability;
    inst.connect(Port::out, buffer.data());
    std::srand(123);
    inst.run();
    EXPECT_EQ(output_bits(buffer), expected) << "output on port " << shared;
  }
}

// Every build, on every architecture, must turn the same seeded sequence of
// glibc's rand() into the same output bits. The digest was taken from the
// x86-64 build; the arm64 build, run under emulation, must match it.
TEST_F(PluginTest, SeededOutputIsTheSameOnEveryBuild) {
  constexpr size_t n = 1 << 18;
  Instance inst(d, n);
  fill_mixed(inst, 2026);
  std::srand(20261220);
  for (size_t pos = 0; pos < n; pos += 1000) {
    const auto len = static_cast<uint32_t>(std::min<size_t>(1000, n - pos));
    inst.connect_at(pos);
    inst.run(len);
  }
  uint64_t digest = 0xcbf29ce484222325u; // FNV-1a over the output's bytes
  for (float sample : inst.out) {
    const uint32_t b = bits(sample);
    for (int shift = 0; shift < 32; shift += 8) {
      digest = (digest ^ ((b >> shift) & 0xffu)) * 0x100000001b3u;
    }
  }
  EXPECT_EQ(digest, seeded_digest) << std::hex << digest;
}

TEST_F(PluginTest, HalfProbabilityTakesAboutHalf) {
  constexpr size_t n = 1 << 20;
  Instance inst(d, n);
  std::fill(inst.in1.begin(), inst.in1.end(), 1.0f);
  std::fill(inst.in2.begin(), inst.in2.end(), 0.0f);
  std::fill(inst.probability.begin(), inst.probability.end(), 0.5f);
  std::srand(2024);
  inst.run();
  double first = 0;
  for (float v : inst.out) {
    first += v;
  }
  // Six standard deviations of a binomial(n, 0.5).
  EXPECT_NEAR(first, n * 0.5, 6.0 * std::sqrt(n * 0.25));
}

} // namespace
