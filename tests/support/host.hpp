// Running a real LV2 host on real files: WAV files through libsndfile, the
// host as a child process with LV2_PATH set to the build's folder of bundles,
// which holds this bundle alone.
#pragma once

#include "module.hpp"
#include "wav.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tovric_test {

// The folder of bundles the hosts are given: the build's, or another one
// holding this plugin named by TOVRIC_LV2_PATH (an installed package's).
inline std::string lv2_path() {
  const char* other = std::getenv("TOVRIC_LV2_PATH");
  return other != nullptr && *other != '\0' ? other : TOVRIC_LV2_PATH;
}

// A scratch directory for one test's files.
inline std::string scratch_dir(const std::string& name) {
  std::string dir = std::string(TOVRIC_BUILD_DIR) + "/test-scratch/" + name;
  for (size_t pos = 0; (pos = dir.find('/', pos + 1)) != std::string::npos;) {
    mkdir(dir.substr(0, pos).c_str(), 0755);
  }
  mkdir(dir.c_str(), 0755);
  return dir;
}

// Runs argv with LV2_PATH set; returns the exit status, or -1.
inline int run_host(const std::vector<std::string>& args,
                    const std::string& lv2_path, const std::string& log_path) {
  std::vector<char*> argv;
  for (const std::string& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<std::string> env_storage{"LV2_PATH=" + lv2_path};
  // A sanitizer build's module needs the sanitizer's runtime in the host.
  // The hosts' own leaks (lv2file leaks its argument tables) are not the
  // plugin's: its leaks are caught in-process and under memcheck.
  const char* preload = std::getenv("TOVRIC_HOST_PRELOAD");
  if (preload != nullptr) {
    env_storage.push_back(std::string("LD_PRELOAD=") + preload);
    env_storage.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  }
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LV2_PATH=", 9) != 0 &&
        std::strncmp(*e, "LD_PRELOAD=", 11) != 0 &&
        (preload == nullptr || std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)) {
      env_storage.emplace_back(*e);
    }
  }
  std::vector<char*> envp;
  for (std::string& e : env_storage) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  pid_t pid;
  const int rc =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate =
        dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

inline std::string read_text(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
      text.append(buf, n);
    }
    std::fclose(f);
  }
  return text;
}

} // namespace tovric_test
