// One RegQueryValue in a registration database of many shell associations,
// beside reading the same file and splitting it into its lines: the lookup
// reads the file afresh each time, so that is what it should cost about.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "windows.h"
#include "../common/ratio.h"

namespace {

// A config folder whose reg.dat holds n associations (".extN" -> "fileN",
// "fileN\shell\open\command" -> a command), made once per size.
std::string Database(int n) {
  static std::string home = [] {
    char tmpl[] = "/tmp/pelquin-bench-reg-XXXXXX";
    const char* d = mkdtemp(tmpl);
    std::string h = d ? d : "/tmp";
    setenv("PELQUIN_HOME", h.c_str(), 1);
    mkdir((h + "/config").c_str(), 0700);
    return h;
  }();
  const std::string path = home + "/config/reg.dat";
  std::string text = "# registration database: key path=value\n";
  for (int i = 0; i < n; ++i) {
    const std::string ext = ".ext" + std::to_string(i), type = "file" + std::to_string(i);
    text += ext + "=" + type + "\n" + type + "=File " + std::to_string(i) + "\n" + type + "\\shell=\n" + type +
            "\\shell\\open=\n" + type + "\\shell\\open\\command=/usr/bin/view %1\n";
  }
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return path;
}

void BM_QueryLastAssociation(benchmark::State& state) {
  const int n = int(state.range(0));
  Database(n);
  const std::string key = ".ext" + std::to_string(n - 1);
  for (auto _ : state) {
    char value[64];
    LONG size = sizeof value;
    if (RegQueryValue(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) state.SkipWithError("missing");
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_QueryLastAssociation)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_ReadAndSplit(benchmark::State& state) {
  const std::string path = Database(int(state.range(0)));
  for (auto _ : state) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[65536];
      size_t got;
      while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
      std::fclose(f);
    }
    std::vector<std::string> lines;
    for (size_t at = 0, nl; at < text.size(); at = nl + 1) {
      nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      lines.emplace_back(text, at, nl - at);
    }
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_ReadAndSplit)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::Main(argc, argv,
                          {{"BM_QueryLastAssociation/1000", "BM_ReadAndSplit/1000"},
                           {"BM_QueryLastAssociation/30000", "BM_ReadAndSplit/30000"}});
}
