/*
 * Counts each call of rand(), then answers it from the script while the flag is set, or else from
 * the next definition of rand() in the library search order.
 */
#include "scripted_rand.hpp"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <utility>
#include <vector>

namespace tovric_test {
namespace {

using RandFunction = int (*)();

std::atomic<uint64_t> calls{0};
std::atomic<bool> scripted{false};
std::mutex script_mutex;
std::vector<int> script;
size_t script_pos = 0;

RandFunction next_rand() {
  // RTLD_NEXT skips this object's own rand(), which would otherwise call itself without end.
  static const RandFunction real =
      reinterpret_cast<RandFunction>(dlsym(RTLD_NEXT, "rand"));
  return real;
}

} // namespace

uint64_t rand_calls() {
  return calls.load();
}
void reset_rand_calls() {
  calls.store(0);
}

void script_rand(std::vector<int> values) {
  std::lock_guard<std::mutex> lock(script_mutex);
  script = std::move(values);
  script_pos = 0;
  scripted.store(true);
}

void unscript_rand() {
  scripted.store(false);
}

// Leaves the call count and the script position untouched.
int libc_rand() {
  return next_rand()();
}

int scripted_next() {
  std::lock_guard<std::mutex> lock(script_mutex);
  if (script.empty()) {
    return 0;
  }
  const int value = script[script_pos];
  // The position stops at the last index, so a script of 5, 9 gives 5, 9, 9; an empty one gives 0.
  if (script_pos + 1 < script.size()) {
    ++script_pos;
  }
  return value;
}

} // namespace tovric_test

extern "C" __attribute__((visibility("default"))) int rand() noexcept {
  tovric_test::calls.fetch_add(1, std::memory_order_relaxed);
  if (tovric_test::scripted.load(std::memory_order_relaxed)) {
    return tovric_test::scripted_next();
  }
  return tovric_test::next_rand()();
}
