// run() against the floor the design sets: one call of libc's rand() per
// sample. Every case is timed in pairs with a bare loop of rand() calls over
// the same number of samples, and the summary gives each case's ratio to
// that floor.

#include "bench_module.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tovric_bench;

namespace {

const LV2_Descriptor* descriptor = nullptr; // of a Module that main keeps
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

// Each thread drives an instance of its own for a fixed time; all share
// libc's generator. Returns total samples per second across the threads.
double threads_rate(int threads) {
  using Clock = std::chrono::steady_clock;
  constexpr uint32_t frames = 256;
  std::atomic<bool> go{false}, stop{false};
  std::atomic<uint64_t> samples{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      Rig rig(descriptor, Case::random, frames);
      uint64_t done = 0;
      while (!go.load()) {
      }
      while (!stop.load(std::memory_order_relaxed)) {
        rig.run(frames);
        done += frames;
      }
      samples += done;
    });
  }
  const auto start = Clock::now();
  go = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop = true;
  for (auto& t : pool) {
    t.join();
  }
  const std::chrono::duration<double> elapsed = Clock::now() - start;
  return static_cast<double>(samples.load()) / elapsed.count();
}

// Console output as usual, then a table of each case against the floor.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
  // Colours only on a terminal: a log or a pipe gets plain text.
  SummaryReporter()
      : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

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
};

} // namespace

int main(int argc, char** argv) {
  const Module module;
  descriptor = module.descriptor();
  if (descriptor == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", TOVRIC_MODULE_PATH, dlerror());
    return 1;
  }
  for (Case c : cases) {
    const Rig rig(descriptor, c, 256);
    if (std::string(case_name(c)) != stream_of(rig, 256)) {
      std::fprintf(stderr, "FAIL: case '%s' runs the stream of '%s'\n",
                   case_name(c), stream_of(rig, 256));
      return 1;
    }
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
  // --quick: a smoke run that only proves the program starts, loads the
  // module and finishes.
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--quick") {
      quick = true;
      argv[i--] = argv[--argc];
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  if (!quick) {
    std::printf("\nthreads, each running its own instance (random, blocks "
                "of 256), for 0.3 s:\n  threads  total M samples/s  per "
                "thread\n");
    for (int threads : {1, 2, 4, 8}) {
      const double rate = threads_rate(threads);
      std::printf("  %7d  %16.2f  %8.2f\n", threads, rate * 1e-6,
                  rate * 1e-6 / threads);
    }
  }
  return 0;
}
