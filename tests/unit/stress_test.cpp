// Load and lifecycle: instances running on many threads at once while
// others come and go, and long instantiate/cleanup and dlopen/dlclose soaks
// whose resident memory must stay flat.

#include "support/module.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tovric_test;

namespace {

// Bytes of heap in use, as glibc's allocator counts them.
size_t heap_bytes() {
  return mallinfo2().uordblks;
}

// Resident set size in bytes, from /proc. Under user-mode emulation this is
// the emulator's, whose translation cache grows on its own.
size_t resident_bytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
      resident = 0;
    }
    std::fclose(f);
  }
  return static_cast<size_t>(resident) *
         static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Heap in use and resident memory at one moment.
struct Footprint {
  size_t heap = heap_bytes();
  size_t resident = resident_bytes();

  void expect_flat_since(const Footprint& before, const char* what) const {
    const auto grew = [](size_t from, size_t to) {
      return to > from ? to - from : 0;
    };
    const size_t heap_growth = grew(before.heap, heap);
    const size_t resident_growth = grew(before.resident, resident);
    std::printf("%s: heap growth %zu bytes, resident growth %zu bytes\n", what,
                heap_growth, resident_growth);
    // The sanitizers keep freed memory in quarantine and have their own
    // allocator; their leak checker covers those builds instead. Under
    // emulation, resident memory is the emulator's.
#if !defined(TOVRIC_SANITIZED)
    constexpr size_t limit = size_t{1} << 20;
    EXPECT_LT(heap_growth, limit) << what;
#if !defined(TOVRIC_EMULATED)
    EXPECT_LT(resident_growth, limit) << what;
#endif
#endif
  }
};

// Buffers for one instance, with a fenced margin on both sides of each so
// that a write outside the block shows up, and values unique to the
// instance so that output from another instance shows up too.
struct FencedRig {
  static constexpr size_t margin = 64;
  static constexpr uint32_t fence = 0x7fa5a5a5u; // a NaN no input holds

  FencedRig(const LV2_Descriptor* d, uint32_t id, uint32_t frames)
      : d_(d), frames_(frames) {
    for (auto* buffer : {&in1, &in2, &p, &out}) {
      buffer->resize(frames + 2 * margin);
      fill_bits(*buffer, fence);
    }
    SignalSource src(id + 1);
    for (uint32_t i = 0; i < frames; ++i) {
      in1[margin + i] = static_cast<float>(id) * 1e4f + static_cast<float>(i);
      in2[margin + i] = -in1[margin + i] - 1.0f;
      p[margin + i] = src.uniform(-0.1f, 1.1f);
    }
    const LV2_Feature* const no_features[] = {nullptr};
    handle_ = d->instantiate(d, 48000.0, bundle_dir, no_features);
    if (handle_ != nullptr) {
      connect_all(d, handle_, in1.data() + margin, in2.data() + margin,
                  p.data() + margin, out.data() + margin);
    }
  }
  ~FencedRig() {
    if (handle_ != nullptr) {
      d_->cleanup(handle_);
    }
  }
  FencedRig(const FencedRig&) = delete;
  FencedRig& operator=(const FencedRig&) = delete;

  bool ok() const {
    return handle_ != nullptr;
  }
  void run() {
    d_->run(handle_, frames_);
  }

  // Every output sample is this instance's input 1 or input 2 at that
  // index, and nothing outside the block was touched.
  bool intact() const {
    for (size_t i = 0; i < out.size(); ++i) {
      const bool inside = i >= margin && i < margin + frames_;
      const uint32_t o = bits(out[i]);
      if (inside ? (o != bits(in1[i]) && o != bits(in2[i])) : o != fence) {
        return false;
      }
      if (!inside && (bits(in1[i]) != fence || bits(in2[i]) != fence ||
                      bits(p[i]) != fence)) {
        return false;
      }
    }
    return true;
  }

  std::vector<float> in1, in2, p, out;

private:
  const LV2_Descriptor* d_;
  uint32_t frames_;
  LV2_Handle handle_ = nullptr;
};

TEST(Stress, ConcurrentInstancesStayApart) {
  Module module;
  ASSERT_TRUE(module.loaded());
  const LV2_Descriptor* d = module.descriptor();
  constexpr int runners = 4, instances_per_runner = 4, blocks = 200;
  // Churners make a fixed number of cycles, so what the test checks does
  // not depend on how the threads happen to be scheduled.
  constexpr int churners = 2, cycles_per_churner = 400;
  std::atomic<int> failures{0};
  std::atomic<long> churned{0};

  std::vector<std::thread> threads;
  for (int t = 0; t < runners; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::unique_ptr<FencedRig>> rigs;
      for (int k = 0; k < instances_per_runner; ++k) {
        const auto id = static_cast<uint32_t>(t * instances_per_runner + k);
        rigs.push_back(std::make_unique<FencedRig>(d, id, 257 + id));
      }
      for (int b = 0; b < blocks; ++b) {
        for (auto& rig : rigs) {
          rig->run();
          if (!rig->intact()) {
            ++failures;
          }
        }
      }
    });
  }
  for (int t = 0; t < churners; ++t) {
    threads.emplace_back([&, t] {
      uint32_t id = 1000 + static_cast<uint32_t>(t);
      for (int cycle = 0; cycle < cycles_per_churner; ++cycle) {
        FencedRig rig(d, id, 64);
        if (!rig.ok()) {
          ++failures;
          continue;
        }
        rig.run();
        if (!rig.intact()) {
          ++failures;
        }
        ++churned;
        id += churners;
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(churned.load(), churners * cycles_per_churner);
}

TEST(Stress, LifecycleSoakKeepsMemoryFlat) {
  Module module;
  ASSERT_TRUE(module.loaded());
  const LV2_Descriptor* d = module.descriptor();
  std::vector<float> in1(64, 1.0f), in2(64, 2.0f), p(64, 0.5f), out(64);
  const LV2_Feature* const no_features[] = {nullptr};
  auto cycle = [&] {
    LV2_Handle h = d->instantiate(d, 48000.0, bundle_dir, no_features);
    ASSERT_NE(h, nullptr);
    connect_all(d, h, in1.data(), in2.data(), p.data(), out.data());
    d->run(h, 64);
    d->cleanup(h);
  };
  for (int i = 0; i < 1000; ++i) { // warm up the allocator
    cycle();
  }
  const Footprint before;
  for (int i = 0; i < 100000; ++i) {
    cycle();
  }
  Footprint().expect_flat_since(before, "instantiate/cleanup, 100000 cycles");
}

TEST(Stress, ModuleLoadSoakKeepsMemoryFlat) {
  auto cycle = [] {
    Module module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    Instance inst(module.descriptor(), 16);
    ASSERT_NE(inst.handle(), nullptr);
    inst.run();
  };
  for (int i = 0; i < 20; ++i) {
    cycle();
  }
  const Footprint before;
  for (int i = 0; i < 500; ++i) {
    cycle();
  }
  Footprint().expect_flat_since(before, "dlopen/dlclose, 500 cycles");
}

} // namespace
