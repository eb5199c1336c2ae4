// connect_port and run must not touch the heap: this executable replaces
// the C allocator with counting wrappers around glibc's own, and arms the
// count only around those calls.

#include "support/module.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

extern "C" {
// The wrappers below forward to these names because calling malloc or free there would re-enter
// the wrapper without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> armed{false};
std::atomic<int> heap_calls{0};
// Counts only while armed, so what gtest and the test's own buffers allocate outside the armed
// stretch is left out.
void count() {
  if (armed.load(std::memory_order_relaxed)) {
    heap_calls.fetch_add(1, std::memory_order_relaxed);
  }
}
} // namespace

extern "C" {
// Default visibility lets a module loaded with dlopen bind its calls to this definition even in a
// build that hides symbols.
__attribute__((visibility("default"))) void* malloc(size_t size) {
  count();
  return __libc_malloc(size);
}
__attribute__((visibility("default"))) void* calloc(size_t n, size_t size) {
  count();
  return __libc_calloc(n, size);
}
__attribute__((visibility("default"))) void* realloc(void* p, size_t size) {
  count();
  return __libc_realloc(p, size);
}
// A free of null counts too, so the run test would fail on it.
__attribute__((visibility("default"))) void free(void* p) {
  count();
  __libc_free(p);
}
}

using namespace tovric_test;

TEST(Allocation, InstantiateAndCleanupUseTheHeapOnce) {
  Module module;
  ASSERT_TRUE(module.loaded());
  const LV2_Descriptor* d = module.descriptor();
  const LV2_Feature* const no_features[] = {nullptr};
  heap_calls = 0;
  armed = true;
  LV2_Handle h = d->instantiate(d, 48000.0, bundle_dir, no_features);
  // Disarmed before the assertions, whose own allocations would otherwise be counted.
  armed = false;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(heap_calls.load(), 1) << "one record per instance";
  heap_calls = 0;
  armed = true;
  d->cleanup(h);
  armed = false;
  EXPECT_EQ(heap_calls.load(), 1);
}

TEST(Allocation, ConnectAndRunNeverTouchTheHeap) {
  Module module;
  ASSERT_TRUE(module.loaded());
  for (uint32_t frames : {1u, 64u, 4096u}) {
    Instance inst(module.descriptor(), frames);
    for (size_t i = 0; i < frames; ++i) {
      // Cycles through 0, 0.5 and 1; a block of one frame gets only 0.
      inst.probability[i] = static_cast<float>(i % 3) * 0.5f;
    }
    heap_calls = 0;
    armed = true;
    for (int block = 0; block < 8; ++block) {
      inst.connect_at(0);
      // Port 7 is past the last port, so this takes the ignored-index path and the four buffers
      // stay connected for run.
      inst.connect(7, nullptr);
      inst.run();
    }
    armed = false;
    EXPECT_EQ(heap_calls.load(), 0) << "block size " << frames;
  }
}
