// What run() promises a real-time host: on one thread, with glibc's rand()
// lock uncontended, it makes no system call at all. A child process connects
// an instance, runs it once, then installs a seccomp filter that kills it on
// any system call but exit_group, and runs block after block. The harness is
// checked too: a faulty run() that writes to stderr, defined here, must die.

#include "support/module.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <elf.h>
#include <link.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tovric_test;

namespace {

// The architecture that seccomp reports for this process's system calls, as
// the kernel forms it: the ELF machine of the running program, with flags
// for a 64-bit class and little-endian data. The linker's __ehdr_start is
// the program's own ELF header.
extern "C" const ElfW(Ehdr) __ehdr_start;
uint32_t audit_arch() {
  const ElfW(Ehdr)& header = __ehdr_start;
  uint32_t arch = header.e_machine;
  if (header.e_ident[EI_CLASS] == ELFCLASS64) {
    arch |= __AUDIT_ARCH_64BIT;
  }
  if (header.e_ident[EI_DATA] == ELFDATA2LSB) {
    arch |= __AUDIT_ARCH_LE;
  }
  return arch;
}

bool forbid_system_calls() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, audit_arch(), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
  };
  sock_fprog program{
      static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

using Block = void (*)(Instance&, uint32_t);

void plugin_block(Instance& inst, uint32_t frames) {
  inst.run(frames);
}

void block_that_logs(Instance& inst, uint32_t frames) {
  inst.run(frames);
  static const char message[] = "run\n";
  if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {
    inst.out[0] = 0.0f;
  }
}

// Exit codes of the child, besides death by SIGSYS.
enum Outcome { clean = 0, no_module = 2, no_filter = 3, wrong_output = 4 };

// Forks; the child runs `block` over many blocks without being allowed a
// system call. Returns the child's wait status.
int status_of_blocks_without_system_calls(Block block) {
  const pid_t pid = fork();
  if (pid == 0) {
    Module module;
    if (!module.loaded()) {
      _exit(no_module);
    }
    constexpr uint32_t frames = 512;
    Instance inst(module.descriptor(), frames);
    SignalSource src(7);
    for (uint32_t i = 0; i < frames; ++i) {
      inst.in1[i] = src.uniform(1.0f, 2.0f);
      inst.in2[i] = src.uniform(-2.0f, -1.0f);
      inst.probability[i] = src.uniform(-0.25f, 1.25f);
    }
    inst.run(); // every symbol bound and every page touched before the filter
    if (!forbid_system_calls()) {
      _exit(no_filter);
    }
    for (int b = 0; b < 2000; ++b) {
      block(inst, b % 2 == 0 ? frames : static_cast<uint32_t>(b % frames));
    }
    for (uint32_t i = 0; i < frames; ++i) {
      if (bits(inst.out[i]) != bits(inst.in1[i]) &&
          bits(inst.out[i]) != bits(inst.in2[i])) {
        _exit(wrong_output);
      }
    }
    _exit(clean);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

class RealTime : public ::testing::Test {
protected:
  void SetUp() override {
#if defined(TOVRIC_EMULATED)
    GTEST_SKIP() << "user-mode emulation makes system calls of its own";
#endif
#if defined(TOVRIC_SANITIZED)
    GTEST_SKIP() << "the sanitizer runtime makes system calls of its own";
#endif
  }
};

TEST_F(RealTime, RunMakesNoSystemCall) {
  const int status = status_of_blocks_without_system_calls(plugin_block);
  ASSERT_FALSE(WIFSIGNALED(status))
      << "killed by signal " << WTERMSIG(status)
      << (WTERMSIG(status) == SIGSYS ? ": run() made a system call" : "");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), clean);
}

TEST_F(RealTime, HarnessCatchesASystemCall) {
  const int status = status_of_blocks_without_system_calls(block_that_logs);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSYS);
}

} // namespace
