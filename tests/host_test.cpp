// Real hosts on real files: each of Debian's command-line LV2 hosts runs the
// plugin over a three-channel WAV (input 1, input 2, probability) that this
// test writes, and the single-channel output is checked sample by sample.

#include "support/host.hpp"
#include "support/module.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tovric_test;

namespace {

// Segments of constant probability, long enough for a tight binomial bound.
const float segment_probabilities[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f};
constexpr size_t segment_frames = 24000;
constexpr size_t segments =
    sizeof segment_probabilities / sizeof segment_probabilities[0];

Audio make_input() {
  Audio in;
  in.channels = 3;
  in.rate = 48000;
  SignalSource src(99);
  for (size_t s = 0; s < segments; ++s) {
    for (size_t i = 0; i < segment_frames; ++i) {
      // The two inputs never share a value, so every output sample names
      // its source. Both stay inside [-1, 1] so no host reports clipping.
      in.samples.push_back(src.uniform(0.1f, 0.9f));
      in.samples.push_back(src.uniform(-0.9f, -0.1f));
      in.samples.push_back(segment_probabilities[s]);
    }
  }
  return in;
}

// Runs `launcher` (empty, or a tool that runs the host) and then `host`
// with the usual `-i IN -o OUT URI` over a fresh input file, and checks the
// output. All three hosts take the same arguments.
void process_and_check(const std::string& name,
                       std::vector<std::string> launcher,
                       const std::string& host) {
  const std::string dir = scratch_dir("host-" + name);
  ASSERT_FALSE(dir.empty());
  const std::string in_path = dir + "/in.wav", out_path = dir + "/out.wav",
                    log_path = dir + "/host.log";
  const Audio in = make_input();
  ASSERT_TRUE(write_wav(in_path, in));
  unlink(out_path.c_str());

  std::vector<std::string> command = std::move(launcher);
  command.insert(command.end(),
                 {host, "-i", in_path, "-o", out_path, plugin_uri});
  const int status = run_host(command, lv2_path(), log_path);
  ASSERT_EQ(status, 0) << name << " failed:\n" << read_text(log_path);
  Audio out;
  ASSERT_TRUE(read_wav(out_path, out)) << sf_strerror(nullptr);
  ASSERT_EQ(out.channels, 1);
  ASSERT_EQ(out.frames(), in.frames()) << "the host must keep the length";
  EXPECT_EQ(out.rate, in.rate);

  for (size_t s = 0; s < segments; ++s) {
    size_t first = 0;
    for (size_t i = s * segment_frames; i < (s + 1) * segment_frames; ++i) {
      const uint32_t o = bits(out.samples[i]);
      const bool is_first = o == bits(in.samples[3 * i]);
      const bool is_second = o == bits(in.samples[3 * i + 1]);
      ASSERT_TRUE(is_first || is_second)
          << name << ": output sample " << i << " is neither input";
      first += is_first;
    }
    const double p = segment_probabilities[s];
    const double n = segment_frames;
    // Six standard deviations, and never less than one sample of slack.
    const double bound = std::max(1.0, 6.0 * std::sqrt(n * p * (1.0 - p)));
    EXPECT_NEAR(static_cast<double>(first), n * p, bound)
        << name << " at probability " << p;
  }
}

class HostTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HostTest, ProcessesAFile) {
  ASSERT_TRUE(on_path(GetParam())) << GetParam() << " is not installed";
  process_and_check(GetParam(), {}, GetParam());
}

// The plugin inside a real host under memcheck: no invalid access, no use
// of undefined values, and no block left allocated at exit.
TEST(Memcheck, Lv2applyIsClean) {
#ifdef TOVRIC_SANITIZED
  GTEST_SKIP() << "memcheck can't run a sanitizer build";
#endif
  if (!on_path("valgrind")) {
    GTEST_SKIP() << "valgrind is not installed (Debian package valgrind)";
  }
  process_and_check("memcheck",
                    {"valgrind", "--error-exitcode=1", "--leak-check=full",
                     "--show-leak-kinds=all", "--errors-for-leak-kinds=all"},
                    "lv2apply");
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostTest,
                         ::testing::Values("lv2apply", "lv2file", "lv2proc"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param);
                         });

} // namespace
