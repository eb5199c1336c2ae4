// The Windows DLL under Wine, loaded by path through lv2_descriptor as a
// host loads it. Built with mingw-w64 against the same C runtime as the
// DLL (msvcrt.dll), so that srand() here seeds the generator run() draws
// from.
//   wine_bench.exe DLL zeros SECONDS SEEDS
//     a probability of 0 for SECONDS seconds of 48 kHz, from each of SEEDS
//     seeds: how often Input 1 is taken, per second of audio;
//   wine_bench.exe DLL speed PAIRS
//     run() on 16 blocks of 4096 samples at random probabilities, paired
//     with a bare rand() loop over as many samples (which goes first
//     alternating), and the median of the pairs' ratios. Wine's clock
//     ticks in 100 ns: 16 blocks take thousands of ticks.

#include <lv2/core/lv2.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t rate = 48000;
constexpr uint32_t block = 4096;
constexpr unsigned blocks_timed = 16;

struct Plugin {
  const LV2_Descriptor* descriptor;
  LV2_Handle instance;
};

bool load(const char* path, Plugin& plugin) {
  HMODULE module = LoadLibraryA(path);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", path, GetLastError());
    return false;
  }
  auto entry = reinterpret_cast<LV2_Descriptor_Function>(
      reinterpret_cast<void*>(GetProcAddress(module, "lv2_descriptor")));
  plugin.descriptor = entry != nullptr ? entry(0) : nullptr;
  plugin.instance =
      plugin.descriptor != nullptr
          ? plugin.descriptor->instantiate(plugin.descriptor, rate, "", nullptr)
          : nullptr;
  if (plugin.instance == nullptr) {
    std::fprintf(stderr, "%s: no plugin through lv2_descriptor\n", path);
    return false;
  }
  return true;
}

void connect(Plugin& plugin, float* in1, float* in2, float* probability,
             float* out) {
  plugin.descriptor->connect_port(plugin.instance, 0, in1);
  plugin.descriptor->connect_port(plugin.instance, 1, in2);
  plugin.descriptor->connect_port(plugin.instance, 2, probability);
  plugin.descriptor->connect_port(plugin.instance, 3, out);
}

double now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

int zeros(Plugin& plugin, unsigned seconds, unsigned seeds) {
  std::vector<float> in1(rate, 1.0f), in2(rate, 0.0f), probability(rate, 0.0f),
      out(rate);
  connect(plugin, in1.data(), in2.data(), probability.data(), out.data());
  std::printf("RAND_MAX %d; seed, Input 1 taken per second: mean [min-max "
              "of single seconds], over %u s of %u Hz\n",
              RAND_MAX, seconds, rate);
  unsigned long long all = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::srand(seed);
    unsigned long long taken = 0;
    unsigned least = rate, most = 0;
    for (unsigned s = 0; s < seconds; ++s) {
      plugin.descriptor->run(plugin.instance, rate);
      unsigned here = 0;
      for (float sample : out) {
        here += sample == 1.0f ? 1u : 0u;
      }
      taken += here;
      least = std::min(least, here);
      most = std::max(most, here);
    }
    all += taken;
    std::printf("seed %u: %.4f [%u-%u]\n", seed,
                static_cast<double>(taken) / seconds, least, most);
  }
  std::printf("all seeds: %llu in %llu samples, %.4f per second (1 in %.0f)\n",
              all, static_cast<unsigned long long>(seconds) * seeds * rate,
              static_cast<double>(all) / (static_cast<double>(seconds) * seeds),
              static_cast<double>(seconds) * seeds * rate /
                  static_cast<double>(all));
  return 0;
}

// The floor: what run() cannot go below, one rand() a sample, kept.
__attribute__((noinline)) void bare(int* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    out[i] = std::rand();
  }
}

void run_blocks(Plugin& plugin) {
  for (unsigned b = 0; b < blocks_timed; ++b) {
    plugin.descriptor->run(plugin.instance, block);
  }
}

void bare_blocks(int* out) {
  for (unsigned b = 0; b < blocks_timed; ++b) {
    bare(out, block);
  }
}

int speed(Plugin& plugin, unsigned pairs) {
  std::vector<float> in1(block, 1.0f), in2(block, 0.0f), probability(block),
      out(block);
  std::vector<int> floor(block);
  for (float& p : probability) {
    p = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
  }
  connect(plugin, in1.data(), in2.data(), probability.data(), out.data());
  std::vector<double> ratios, floors;
  // The first pairs warm the caches and are not kept.
  for (unsigned b = 0; b < pairs + 4; ++b) {
    double t0, t1, t2, plugin_time, floor_time;
    if (b % 2 == 0) {
      t0 = now();
      run_blocks(plugin);
      t1 = now();
      bare_blocks(floor.data());
      t2 = now();
      plugin_time = t1 - t0;
      floor_time = t2 - t1;
    } else {
      t0 = now();
      bare_blocks(floor.data());
      t1 = now();
      run_blocks(plugin);
      t2 = now();
      floor_time = t1 - t0;
      plugin_time = t2 - t1;
    }
    if (b >= 4) {
      ratios.push_back(plugin_time / floor_time);
      floors.push_back(floor_time / (blocks_timed * block));
    }
  }
  // The median and quartiles of the pairs.
  auto at = [](std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
  };
  std::printf("ratio %.4f [%.4f-%.4f] floor %.3f ns/sample (median "
              "[quartiles] of %u pairs of %u blocks of %u)\n",
              at(ratios, 0.5), at(ratios, 0.25), at(ratios, 0.75),
              at(floors, 0.5) * 1e9, pairs, blocks_timed, block);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  Plugin plugin{};
  if (argc < 4 || !load(argv[1], plugin)) {
    std::fprintf(stderr, "usage: wine_bench.exe DLL zeros SECONDS SEEDS | "
                         "DLL speed BLOCKS\n");
    return 2;
  }
  if (std::strcmp(argv[2], "zeros") == 0 && argc == 5) {
    return zeros(plugin, static_cast<unsigned>(std::atoi(argv[3])),
                 static_cast<unsigned>(std::atoi(argv[4])));
  }
  if (std::strcmp(argv[2], "speed") == 0) {
    return speed(plugin, static_cast<unsigned>(std::atoi(argv[3])));
  }
  std::fprintf(stderr, "no mode '%s'\n", argv[2]);
  return 2;
}
