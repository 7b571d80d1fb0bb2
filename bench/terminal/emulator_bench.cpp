// Bytes a second through the ANSI and VT100 emulators into their cells (no
// painting), in 1024-byte blocks as the receive pump hands them on, beside
// the reference emulator's screen layer on the same stream.  The ratios of
// the rates to the reference are printed after the runs.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <string>

#include "../common/ratio.h"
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

}  // namespace

// Ours beside the reference, as rates: above 1 is faster.
int main(int argc, char** argv) {
  return benchratio::Main(argc, argv,
                          {{"BM_Ansi:bytes_per_second", "BM_Reference:bytes_per_second"},
                           {"BM_Vt100:bytes_per_second", "BM_Reference:bytes_per_second"}});
}
