// run() against the floor the design sets: one call of libc's rand() per
// sample. Every case is timed in pairs with a bare loop of rand() calls over
// the same number of samples, and the summary gives each case's ratio to
// that floor.

#include "bench_module.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace tovric_bench;

namespace {

const LV2_Descriptor* descriptor = nullptr;
constexpr uint32_t block_sizes[] = {16, 256, 4096};
constexpr Case cases[] = {Case::half, Case::random, Case::ones, Case::zeros,
                          Case::aliased};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The machine's speed drifts by more than the margins being measured, so
// each case is timed in pairs with the floor, block by block, alternating
// which of the two goes first; the ratio is the median over the pairs.
void paired_case(benchmark::State& state, Case c) {
  using Clock = std::chrono::steady_clock;
  const auto frames = static_cast<uint32_t>(state.range(0));
  Rig rig(descriptor, c, frames);
  std::vector<int> values(frames);
  std::vector<double> ratios, floor_ns, run_ns;
  bool floor_first = true;
  for (auto _ : state) {
    double t_floor = 0, t_run = 0;
    for (int half = 0; half < 2; ++half) {
      const bool do_floor = (half == 0) == floor_first;
      const auto start = Clock::now();
      if (do_floor) {
        rand_floor(values.data(), frames);
      } else {
        rig.run(frames);
      }
      benchmark::ClobberMemory();
      const std::chrono::duration<double> elapsed = Clock::now() - start;
      (do_floor ? t_floor : t_run) = elapsed.count();
    }
    floor_first = !floor_first;
    state.SetIterationTime(t_run);
    ratios.push_back(t_run / t_floor);
    floor_ns.push_back(t_floor * 1e9 / frames);
    run_ns.push_back(t_run * 1e9 / frames);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
  state.counters["ns/sample"] = median(run_ns);
  state.counters["floor"] = median(floor_ns);
  state.counters["ratio"] = median(ratios);
}

// Each thread drives an instance of its own; all share libc's generator.
void threads_case(benchmark::State& state) {
  constexpr uint32_t frames = 256;
  Rig rig(descriptor, Case::random, frames);
  for (auto _ : state) {
    rig.run(frames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
}

// Console output as usual, then a table of each case against the floor.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) {
        continue;
      }
      const std::string key =
          run.run_name.function_name + "/" + run.run_name.args;
      const auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end()) {
        results_[key] = {run.counters.at("floor").value,
                         run.counters.at("ns/sample").value,
                         ratio->second.value};
      }
      const auto rate = run.counters.find("items_per_second");
      if (key.rfind("threads/", 0) == 0 && rate != run.counters.end()) {
        // The rate is per thread; the host cares about the total.
        threads_.emplace_back(
            run.threads, rate->second.value * static_cast<double>(run.threads));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (!results_.empty()) {
      std::printf("\nrun() in ns per sample, and its ratio to the rand() "
                  "floor timed alongside it\n%-8s",
                  "case");
      for (uint32_t n : block_sizes) {
        std::printf("  %6u: ns  ratio", n);
      }
      std::printf("\n%-8s", "floor");
      for (uint32_t n : block_sizes) {
        double sum = 0;
        int count = 0;
        for (Case c : cases) {
          if (const Result* r = find(c, n)) {
            sum += r->floor_ns;
            ++count;
          }
        }
        print_cell(count > 0 ? sum / count : 0, count > 0 ? 1.0 : 0);
      }
      for (Case c : cases) {
        std::printf("\n%-8s", case_name(c));
        for (uint32_t n : block_sizes) {
          const Result* r = find(c, n);
          print_cell(r != nullptr ? r->run_ns : 0, r != nullptr ? r->ratio : 0);
        }
      }
      std::printf("\n");
    }
    if (!threads_.empty()) {
      std::printf("\nthreads, each with its own instance (random, blocks of "
                  "256): total samples per second\n");
      for (const auto& t : threads_) {
        std::printf("  %2d  %8.2f M/s\n", t.first, t.second * 1e-6);
      }
    }
  }

private:
  struct Result {
    double floor_ns, run_ns, ratio;
  };

  const Result* find(Case c, uint32_t n) const {
    const auto it = results_.find(std::string("run/") + case_name(c) + "/" +
                                  std::to_string(n));
    return it != results_.end() ? &it->second : nullptr;
  }

  static void print_cell(double ns, double ratio) {
    if (ns > 0) {
      std::printf("  %10.2f  %5.3f", ns, ratio);
    } else {
      std::printf("  %10s  %5s", "-", "-");
    }
  }

  std::map<std::string, Result> results_;
  std::vector<std::pair<int, double>> threads_;
};

} // namespace

int main(int argc, char** argv) {
  descriptor = load_descriptor();
  if (descriptor == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", TOVRIC_MODULE_PATH, dlerror());
    return 1;
  }
  for (uint32_t n : block_sizes) {
    for (Case c : cases) {
      benchmark::RegisterBenchmark(
          (std::string("run/") + case_name(c)).c_str(),
          [c](benchmark::State& state) { paired_case(state, c); })
          ->Arg(n)
          ->UseManualTime();
    }
  }
  benchmark::RegisterBenchmark("threads/run/random/256", threads_case)
      ->ThreadRange(1, 8)
      ->UseRealTime();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
