// Many instances on several threads, as a workstation runs them, without a
// workstation: N instances share out over T threads, and every thread runs
// each of its instances for one block of 1024 samples, then waits for the
// others (a host's process cycle), for a fixed number of cycles. Prints the
// samples per second of all instances together, for tovric and for a
// trivial LV2 plugin (eg-amp, when its library is given) and for no plugin
// (the host's own copy of the block), medians over several rounds.
//
// Usage: instances [AMP_LIBRARY]   (TOVRIC_MODULE names another tovric)

#include "bench_module.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t frames = 1024;
constexpr int cycles = 200;
constexpr int rounds = 5;

// Every thread waits here at the end of a cycle, as a host's DSP threads do.
class CycleBarrier {
public:
  explicit CycleBarrier(int parties) : parties_(parties) {}
  void arrive_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    const long generation = generation_;
    if (++waiting_ == parties_) {
      waiting_ = 0;
      ++generation_;
      cv_.notify_all();
      return;
    }
    cv_.wait(lock, [&] { return generation_ != generation; });
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int parties_;
  int waiting_ = 0;
  long generation_ = 0;
};

// One instance of some plugin on buffers of its own: ports by role.
struct Voice {
  const LV2_Descriptor* d = nullptr; // null: no plugin, a copy
  LV2_Handle h = nullptr;
  std::vector<float> in1, in2, p, out;
  float gain = 0.0f; // eg-amp's control port, in dB

  Voice(const LV2_Descriptor* descriptor, bool amp, unsigned seed)
      : d(descriptor), in1(frames), in2(frames), p(frames), out(frames) {
    tovric_test::SignalSource src(seed);
    for (uint32_t i = 0; i < frames; ++i) {
      in1[i] = src.uniform(-1.0f, 1.0f);
      in2[i] = src.uniform(-1.0f, 1.0f);
      p[i] = src.uniform(0.0f, 1.0f);
    }
    if (d == nullptr) {
      return;
    }
    const LV2_Feature* const no_features[] = {nullptr};
    h = d->instantiate(d, 48000.0, "", no_features);
    if (amp) { // eg-amp: 0 gain, 1 in, 2 out
      d->connect_port(h, 0, &gain);
      d->connect_port(h, 1, in1.data());
      d->connect_port(h, 2, out.data());
    } else {
      tovric_test::connect_all(d, h, in1.data(), in2.data(), p.data(),
                               out.data());
    }
    if (d->activate != nullptr) {
      d->activate(h);
    }
  }
  ~Voice() {
    if (h != nullptr) {
      d->cleanup(h);
    }
  }
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  void run() {
    if (d != nullptr) {
      d->run(h, frames);
    } else {
      std::memcpy(out.data(), in1.data(), frames * sizeof(float));
    }
  }
};

// Samples per second of all instances together, one round.
double one_round(const LV2_Descriptor* d, bool amp, int instances,
                 int threads) {
  std::vector<std::unique_ptr<Voice>> voices;
  for (int i = 0; i < instances; ++i) {
    voices.push_back(
        std::make_unique<Voice>(d, amp, static_cast<unsigned>(i + 1)));
  }
  const int used = std::min(threads, instances);
  CycleBarrier barrier(used);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < used; ++t) {
    pool.emplace_back([&, t] {
      for (int c = 0; c < cycles; ++c) {
        for (int i = t; i < instances; i += used) {
          voices[static_cast<size_t>(i)]->run();
        }
        barrier.arrive_and_wait();
      }
    });
  }
  for (auto& thread : pool) {
    thread.join();
  }
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  return static_cast<double>(instances) * cycles * frames / elapsed.count();
}

struct Spread {
  double median, low, high;
};

Spread measure(const LV2_Descriptor* d, bool amp, int instances, int threads) {
  std::vector<double> rates;
  for (int r = 0; r < rounds; ++r) {
    rates.push_back(one_round(d, amp, instances, threads));
  }
  std::sort(rates.begin(), rates.end());
  return {rates[rates.size() / 2], rates.front(), rates.back()};
}

std::string cell(const Spread& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%7.2f [%.2f-%.2f]", s.median * 1e-6,
                s.low * 1e-6, s.high * 1e-6);
  return text;
}

} // namespace

int main(int argc, char** argv) {
  const tovric_test::Module tovric;
  if (tovric.descriptor() == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", tovric_test::module_path(),
                 dlerror());
    return 1;
  }
  const LV2_Descriptor* amp = nullptr;
  void* amp_library = nullptr;
  if (argc > 1) {
    amp_library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto entry = amp_library != nullptr
                     ? reinterpret_cast<tovric_test::DescriptorFunction>(
                           dlsym(amp_library, "lv2_descriptor"))
                     : nullptr;
    amp = entry != nullptr ? entry(0) : nullptr;
    if (amp == nullptr) {
      std::fprintf(stderr, "cannot load %s as eg-amp\n", argv[1]);
      return 1;
    }
  }
  const int all =
      static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::printf("M samples per second, all instances together: median "
              "[min-max] of %d rounds of %d cycles of %u samples\n",
              rounds, cycles, frames);
  std::printf("%9s %7s %26s %26s %26s %12s\n", "instances", "threads", "tovric",
              "eg-amp", "no plugin", "time vs amp");
  for (int threads : {1, all}) {
    for (int instances : {1, 8, 32, 64}) {
      const Spread t = measure(tovric.descriptor(), false, instances, threads);
      const Spread a = amp != nullptr ? measure(amp, true, instances, threads)
                                      : Spread{0, 0, 0};
      const Spread n = measure(nullptr, false, instances, threads);
      // How many times longer tovric takes than the trivial plugin.
      const double versus = amp != nullptr ? a.median / t.median : 0.0;
      std::printf("%9d %7d %26s %26s %26s %12.2f\n", instances,
                  std::min(threads, instances), cell(t).c_str(),
                  amp != nullptr ? cell(a).c_str() : "-", cell(n).c_str(),
                  versus);
    }
  }
  if (amp_library != nullptr) {
    dlclose(amp_library);
  }
  return 0;
}
