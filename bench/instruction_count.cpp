// A fixed workload for callgrind: `instruction_count CASE` runs either the
// rand() floor or run() for one case over the same number of samples inside
// measure(), the one function callgrind is told to count. It refuses a case
// whose rig runs another case's stream (stream_of); `--stream OTHER` builds
// the rig of OTHER under CASE's name, for the test of that refusal.

#include "bench_module.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace tovric_bench;

constexpr uint32_t frames = 4096;
constexpr int blocks = 64;

extern "C" __attribute__((noinline, visibility("default"))) void
measure(Rig* rig, int* values) {
  for (int b = 0; b < blocks; ++b) {
    if (rig != nullptr) {
      rig->run(frames);
    } else {
      rand_floor(values, frames);
    }
  }
}

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "";
  const std::string stream =
      argc > 3 && std::string(argv[2]) == "--stream" ? argv[3] : name;
  const Module module;
  const LV2_Descriptor* d = module.descriptor();
  if (d == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", TOVRIC_MODULE_PATH);
    return 1;
  }
  std::vector<int> values(frames);
  if (name == "floor") {
    measure(nullptr, values.data());
    std::printf("%u\n", frames * blocks);
    return 0;
  }
  for (Case c :
       {Case::half, Case::random, Case::ones, Case::zeros, Case::aliased}) {
    if (stream == case_name(c)) {
      Rig rig(d, c, frames);
      if (name != stream_of(rig, frames)) {
        std::fprintf(stderr,
                     "FAIL: case '%s' runs the stream of '%s', not its own\n",
                     name.c_str(), stream_of(rig, frames));
        return 1;
      }
      measure(&rig, values.data());
      std::printf("%u\n", frames * blocks);
      return 0;
    }
  }
  std::fprintf(stderr,
               "usage: instruction_count floor|half|random|ones|zeros|aliased "
               "[--stream OTHER]\n");
  return 2;
}
