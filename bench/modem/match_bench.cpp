// Response matching over a recorded modem session (commands, results,
// rings, caller identification and a short data call), as a wait sees it:
// in reads of up to 59 bytes; beside a plain search of each read for each
// text (memmem), which is what the matcher should cost no more than.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "modemcall.h"
#include "../common/ratio.h"

namespace {

std::string Stream() {
  std::ifstream f(MODEM_BENCH_STREAM, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::string text;
  // The modem ends its lines with CR LF.
  for (char c : s.str()) {
    if (c == '\n') text += '\r';
    text += c;
  }
  std::string stream;
  while (stream.size() < (1u << 16)) stream += text;
  return stream;
}

void Fill(MODEMMATCHENTRY* table) {
  const char* texts[] = {"OK", "CONNECT", "NO CARRIER", "ERROR", "NO DIALTONE", "BUSY", "NO ANSWER", "VOICE",
                         "DELAYED"};
  memset(table, 0, sizeof(MODEMMATCHENTRY) * 11);
  for (int i = 0; i < 9; ++i) {
    strcpy(table[i].text, texts[i]);
    table[i].length = (uint16_t)strlen(texts[i]);
  }
}

void BM_MatchResponse(benchmark::State& state) {
  const std::string stream = Stream();
  CModemCallHandler handler;
  MODEMMATCHENTRY table[11];
  Fill(table);
  const unsigned long flags = state.range(0);
  for (auto _ : state) {
    int found = 0;
    for (size_t at = 0; at < stream.size(); at += 59) {
      int n = (int)std::min<size_t>(59, stream.size() - at);
      if (handler.MatchResponse(flags, stream.data() + at, n, table) != MCR_NOMATCH) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_MatchResponse)->Arg(0)->Arg(MCF_SKIPBLANKS);

void BM_PlainSearch(benchmark::State& state) {
  const std::string stream = Stream();
  MODEMMATCHENTRY table[11];
  Fill(table);
  for (auto _ : state) {
    int found = 0;
    for (size_t at = 0; at < stream.size(); at += 59) {
      const size_t n = std::min<size_t>(59, stream.size() - at);
      for (int e = 0; table[e].length != 0; ++e)
        if (memmem(stream.data() + at, n, table[e].text, table[e].length)) {
          ++found;
          break;
        }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_PlainSearch);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::Main(argc, argv,
                          {{"BM_MatchResponse/0", "BM_PlainSearch"}, {"BM_MatchResponse/8192", "BM_PlainSearch"}});
}
