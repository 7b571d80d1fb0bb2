// Runs the benchmarks and, after them, prints each one's time beside its
// anchor's from the same run: "ratio <bench> / <anchor> = r".  The machine is
// shared, so the ratio is what counts, not the times.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchratio {

// A benchmark's name (its arguments included, its run options not) and its
// anchor's; "name:counter" compares a counter instead of the time.
using Pair = std::pair<std::string, std::string>;

class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred || r.iterations <= 0 || r.run_type != Run::RT_Iteration) continue;
      // The name without the run's options (iterations, manual time...).
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      times[name] = r.GetAdjustedRealTime();
      for (const auto& [counter, value] : r.counters) times[name + ":" + counter] = value.value;
    }
  }
  std::map<std::string, double> times;
};

inline int Main(int argc, char** argv, const std::vector<Pair>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  for (const auto& [name, anchor] : pairs) {
    auto a = collector.times.find(name), b = collector.times.find(anchor);
    if (a == collector.times.end() || b == collector.times.end() || b->second <= 0) continue;
    std::printf("ratio %s / %s = %.2f\n", name.c_str(), anchor.c_str(), a->second / b->second);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchratio
