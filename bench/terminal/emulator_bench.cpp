// Bytes a second through the ANSI and VT100 emulators into their cells (no
// painting), in 1024-byte blocks as the receive pump hands them on, beside
// the reference emulator's screen layer on the same stream.  The ratio to
// the reference is printed after the runs.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <cstdio>
#include <map>
#include <string>

#include "kxtset1.h"
#include "stream.h"
#include "termemu.h"

namespace {

const std::string& Stream() {
  static const std::string s = TerminalBenchStream();
  return s;
}

void Feed(benchmark::State& state, int type) {
  const std::string& s = Stream();
  CQTERMSETTINGS settings;
  auto emu = MakeEmulator(type);
  size_t replies = 0;
  emu->SetSendSink([&replies](const char*, size_t n) { replies += n; });
  emu->Create(nullptr, nullptr, &settings, nullptr, 25, 80, 25, 80, 0);
  for (auto _ : state) {
    for (size_t at = 0; at < s.size(); at += 1024) emu->ReceiveBytes(s.data() + at, std::min<size_t>(1024, s.size() - at));
    benchmark::DoNotOptimize(emu->Cell(0, 0));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

void BM_Ansi(benchmark::State& state) { Feed(state, 1); }
void BM_Vt100(benchmark::State& state) { Feed(state, 2); }

void BM_Reference(benchmark::State& state) {
  const std::string& s = Stream();
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (size_t at = 0; at < s.size(); at += 1024)
      vterm_input_write(vt, s.data() + at, std::min<size_t>(1024, s.size() - at));
    char out[64];
    benchmark::DoNotOptimize(vterm_output_read(vt, out, sizeof out));
  }
  vterm_free(vt);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ansi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vt100)->Unit(benchmark::kMillisecond);

// Keeps each run's rate to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rates[r.benchmark_name()] = it->second;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ref = reporter.rates["BM_Reference"];
  for (const char* name : {"BM_Ansi", "BM_Vt100"}) {
    const double rate = reporter.rates[name];
    if (ref > 0 && rate > 0)
      std::printf("%s: %.1f MB/s, %.2fx the reference (%.1f MB/s)\n", name, rate / 1e6, rate / ref, ref / 1e6);
  }
  benchmark::Shutdown();
  return 0;
}
