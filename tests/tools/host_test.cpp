// Real hosts on real files: each of Debian's command-line LV2 hosts runs the
// plugin over the test signal as a three-channel WAV (Input 1, Input 2,
// Probability), and the single-channel output is judged sample by sample.

#include "support/host.hpp"
#include "support/module.hpp"
#include "support/test_signal.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace tovric_test;

namespace {

// The test signal of every host check, with or without its special values.
Audio make_input(bool specials) {
  Audio in;
  in.channels = 3;
  in.rate = static_cast<int>(test_signal::rate);
  for (long i = 0; i < test_signal::frames(specials); ++i) {
    const test_signal::Frame f = test_signal::at(i);
    in.samples.insert(in.samples.end(), {f.input1, f.input2, f.probability});
  }
  return in;
}

// Runs `launcher` (empty, or a tool that runs the host) and then `host`
// with the usual `-i IN -o OUT URI` over a fresh input file, and judges the
// output.
void process_and_check(const std::string& name,
                       std::vector<std::string> launcher,
                       const std::string& host, bool specials) {
  const std::string dir = scratch_dir("host-" + name);
  ASSERT_FALSE(dir.empty());
  const std::string in_path = dir + "/in.wav", out_path = dir + "/out.wav",
                    log_path = dir + "/host.log";
  const Audio in = make_input(specials);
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
  const test_signal::Verdict verdict = test_signal::judge(
      out.samples.data(), static_cast<long>(out.frames()), 1, specials);
  EXPECT_TRUE(verdict.pass) << name << ":\n" << verdict.report;
}

struct Host {
  const char* name;
  // lv2file and lv2proc turn some special values (-0, NaN) into others.
  bool keeps_specials;
};

void PrintTo(const Host& host, std::ostream* os) {
  *os << host.name;
}

class HostTest : public ::testing::TestWithParam<Host> {};

TEST_P(HostTest, ProcessesAFile) {
  const Host host = GetParam();
  ASSERT_TRUE(on_path(host.name)) << host.name << " is not installed";
  process_and_check(host.name, {}, host.name, host.keeps_specials);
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
  // The suppressions are the hosts' libraries' own leaks, each its exact
  // stack: none reaches the plugin.
  process_and_check("memcheck",
                    {"valgrind", "--error-exitcode=1", "--leak-check=full",
                     "--show-leak-kinds=all", "--errors-for-leak-kinds=all",
                     "--suppressions=" TOVRIC_MEMCHECK_SUPPRESSIONS},
                    "lv2apply", true);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostTest,
                         ::testing::Values(Host{"lv2apply", true},
                                           Host{"lv2file", false},
                                           Host{"lv2proc", false}),
                         [](const ::testing::TestParamInfo<Host>& p) {
                           return std::string(p.param.name);
                         });

} // namespace
