// The item pane over a folder of 100,000 log records: opening the folder
// until the grid has pulled and formatted its first screen (painting
// apart), and a header-click sort by Number (all distinct) and by Status
// (few values) with its first and last screen.  Beside each, its anchor:
// the same count and the same rows in the same index order read straight
// from SQLite.  The ratios are printed at the end.
//
// The suite folder is on tmpfs when there is one; PELQUIN_BENCH_KEEP=1 keeps
// it and prints its path.
#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "kxstp1.h"
#include "logmgr.h"
#include "../common/benchhome.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr long kRecords = 100000;
constexpr int kScreen = 30;
constexpr long kNow = 1798000000;
std::string g_root;
CLogApp* g_app = nullptr;

std::string LogPath() {
  char path[MAX_PATH] = {};
  MAKEDBFPATH(2, path);
  return path;
}

void Setup() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  g_root = MakeBenchHome("pelquin-logbench");
  LOGDBF table(LogPath().c_str(), 3);
  if (table.OPEN() != 1) std::abort();
  for (long i = 0; i < kRecords; ++i) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetRecordNumber(-1);
    r.SetFolder("Bench");
    char number[32];
    std::snprintf(number, sizeof number, "555%07ld", (i * 7919) % kRecords);
    r.SetNumber(number);
    r.SetName(("name " + std::to_string(i)).c_str());
    r.SetType(LOGTYPE_OUTFAX);
    r.SetFlags(uint16_t((i % 3) ? LOGFLAG_SENT : LOGFLAG_FAILED) | (i % 2 ? LOGFLAG_READ : 0));
    r.SetSchedule(uint16_t(i % 5 == 0 ? LOGSCHED_HOLD : LOGSCHED_NONE));
    FORMATDATEFORLOGRECORD(&r, kNow - i * 60);
    FORMATTIMEFORLOGRECORD(&r, kNow - i * 60);
    if (table.CREATERECORD(&r) != 1) std::abort();
  }
  table.CLOSE();
  // The folder the bench opens: its columns name the sort fields.
  EnsureDefaultFolders();
  CArchiveFolder bench;
  bench.SetTitle("Bench");
  if (bench.AddChild(FOLDER_ROOTSECTION) != FOLDER_OK) std::abort();
  bench.SetName("Bench");
  const char* columns[] = {"Date", "Time", "Status", "Number", "Name", "Type"};
  std::memset(bench.columns, 0, sizeof bench.columns);
  for (int i = 0; i < 6; ++i) {
    std::snprintf(bench.columns[i].name, sizeof bench.columns[i].name, "%s", columns[i]);
    bench.columns[i].width = 100;
  }
  bench.sortOn = 0;
  bench.Write();

  g_app = new CLogApp;
  AfxWinInit(AfxGetInstanceHandle(), nullptr, "/fBench", SW_SHOWNORMAL);
  if (!g_app->InitInstance()) std::abort();
}

CItemView* Items() { return LogFrame()->GetItemPane(); }

void PullScreen(long first) {
  uint8_t values[LOG_ROWSIZE];
  for (long r = first; r < first + kScreen; ++r)
    if (!Items()->GetGrid()->GetRowData(r, values)) std::abort();
  benchmark::DoNotOptimize(values[0]);
}

// Sorts by the folder's column entry `entry`, as a header click does.
void SortBy(int entry) {
  CFolderBase* folder = Items()->GetOpenFolder();
  folder->sortOn = int16_t(entry);
  folder->Write();
  Items()->OpenFolder(folder);
}

void BM_OpenFolder(benchmark::State& state) {
  SortBy(0);
  for (auto _ : state) {
    Items()->OpenFolder(Items()->GetOpenFolder());
    PullScreen(0);
  }
}

void BM_SortByNumberFirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    SortBy(3);
    PullScreen(0);
  }
}

void BM_SortByNumberLastScreen(benchmark::State& state) {
  for (auto _ : state) {
    SortBy(3);
    PullScreen(kRecords - kScreen);
  }
}

void BM_SortByStatusFirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    SortBy(2);
    PullScreen(0);
  }
}

void BM_SortByStatusLastScreen(benchmark::State& state) {
  for (auto _ : state) {
    SortBy(2);
    PullScreen(kRecords - kScreen);
  }
}

// The anchor: the count, then the screen's rows, each row read by its
// position in the order on a table opened for it, as the pane reads them.
void Direct(benchmark::State& state, const char* order, long first) {
  const std::string path = LogPath();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM log WHERE deleted=0 AND folder=?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "Bench", -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int64(st, 0) != kRecords) std::abort();
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::string sql = std::string("SELECT recno, data FROM log WHERE deleted=0 AND folder=?1 ORDER BY ") + order +
                      " LIMIT 1 OFFSET ?2";
    for (long r = first; r < first + kScreen; ++r) {
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
      sqlite3_bind_text(st, 1, "Bench", -1, SQLITE_STATIC);
      sqlite3_bind_int64(st, 2, r);
      if (sqlite3_step(st) != SQLITE_ROW) std::abort();
      LOGRECORDFRAME rec;
      std::memcpy(rec.bytes, sqlite3_column_blob(st, 1), sizeof rec.bytes);
      benchmark::DoNotOptimize(rec.bytes[0]);
      sqlite3_finalize(st);
      sqlite3_close(db);
    }
  }
}

void BM_OpenFolder_Direct(benchmark::State& s) { Direct(s, "stamp DESC, recno DESC", 0); }
void BM_SortByNumberFirstScreen_Direct(benchmark::State& s) { Direct(s, "number, recno", 0); }
void BM_SortByNumberLastScreen_Direct(benchmark::State& s) { Direct(s, "number, recno", kRecords - kScreen); }
void BM_SortByStatusFirstScreen_Direct(benchmark::State& s) { Direct(s, "flags, schedule, recno", 0); }
void BM_SortByStatusLastScreen_Direct(benchmark::State& s) {
  Direct(s, "flags, schedule, recno", kRecords - kScreen);
}

#define PAIR(name)                                              \
  BENCHMARK(name)->Unit(benchmark::kMillisecond);              \
  BENCHMARK(name##_Direct)->Unit(benchmark::kMillisecond);
PAIR(BM_OpenFolder)
PAIR(BM_SortByNumberFirstScreen)
PAIR(BM_SortByNumberLastScreen)
PAIR(BM_SortByStatusFirstScreen)
PAIR(BM_SortByStatusLastScreen)

// Keeps each run's time per iteration, to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "min")
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  Setup();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratio to the direct reads (goal: at most 1.2x):\n");
  for (const auto& [name, t] : reporter.times) {
    if (name.size() > 7 && name.compare(name.size() - 7, 7, "_Direct") == 0) continue;
    auto anchor = reporter.times.find(name + "_Direct");
    if (anchor != reporter.times.end() && anchor->second > 0)
      std::printf("  %-32s %.2fx\n", name.c_str(), t / anchor->second);
  }
  benchmark::Shutdown();
  if (LogFrame()) LogFrame()->DestroyWindow();
  if (getenv("PELQUIN_BENCH_KEEP")) {
    std::printf("suite folder kept: %s\n", g_root.c_str());
  } else {
    std::error_code ec;
    fs::remove_all(g_root, ec);
  }
  return 0;
}
