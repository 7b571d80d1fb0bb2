// Reading a folder of 100,000 log records in shared-key order through the
// table, against the same query stepped directly on SQLite; and the OutBox
// check over a queue with held records in front.
//
// The tables are built on tmpfs when there is one, so that building them is
// not a test of the disk's flushes; the reads are from the page cache either way.
#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "kxstp1.h"
#include "outbox.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr long kFolderRecords = 100000;
// A fixed clock: record dates count back from it, so the tables come out the same whatever day the
// benchmark runs.
constexpr long kNow = 1798000000;

std::string g_root;

// Makes the scratch tree on the first call and then returns the same path. Both variables are set
// before PelquinEnsureFolders runs, so call this before using anything that depends on them.
const std::string& Root() {
  if (g_root.empty()) {
    const char* base = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/pelquin-bench-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it gets a writable copy with its own
    // terminating zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) std::abort();
    g_root = buf.data();
    setenv("PELQUIN_HOME", (g_root + "/home").c_str(), 1);
    setenv("PELQUIN_SESSION", (g_root + "/session").c_str(), 1);
    fs::create_directories(g_root + "/session");
    PelquinEnsureFolders();
  }
  return g_root;
}

LOGRECORDFRAME Record(const char* folder, long i) {
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(-1);
  r.SetFolder(folder);
  r.SetName(("name " + std::to_string(i)).c_str());
  // 7919 shares no factor with 100000, so i from 0 to 99999 gives each key exactly once, in
  // scattered order: i = 1 gives 1700007919, i = 13 gives 1700002947. Each of these keys has ten
  // digits, so text order equals numeric order.
  r.SetSharedKey(std::to_string(1700000000 + (i * 7919) % kFolderRecords).c_str());
  r.SetType(LOGTYPE_INFAX);
  FORMATDATEFORLOGRECORD(&r, kNow - i);
  FORMATTIMEFORLOGRECORD(&r, kNow - i);
  return r;
}

// 100,000 records in "InBox" and a few thousand elsewhere, built once.
const std::string& FolderTable() {
  static std::string path;
  if (path.empty()) {
    path = Root() + "/folder-log.db";
    LOGDBF table(path.c_str(), 3);
    if (table.OPEN() != 1) std::abort();
    for (long i = 0; i < kFolderRecords; ++i) {
      LOGRECORDFRAME r = Record("InBox", i);
      if (table.CREATERECORD(&r) != 1) std::abort();
      // Every twentieth i also gets a "Sent" record with the same shared key, 5,000 in all, so a
      // read has to filter by folder as well as sort.
      if (i % 20 == 0) {
        LOGRECORDFRAME other = Record("Sent", i);
        table.CREATERECORD(&other);
      }
    }
  }
  return path;
}

void BM_ReadFolderInSharedKeyOrder(benchmark::State& state) {
  // Fetched outside the timed loop so that building the table is not measured.
  const std::string& path = FolderTable();
  LOGDBF table(path.c_str(), 1);
  for (auto _ : state) {
    if (table.OPEN() != 1) std::abort();
    long n = 0;
    // n is the offset within the folder. Any answer but 1 ends the loop, an error as much as the
    // end of the folder; the count check below tells them apart.
    for (;; ++n) {
      LOGRECORDFRAME r;
      r.Clear();
      r.SetFolder("InBox");
      if (table.GETRECORDFROMOFFSET(&r, n, 1, LOGINDEX_SHAREDKEY) != 1) break;
      benchmark::DoNotOptimize(r.bytes[0]);
    }
    table.CLOSE();
    if (n != kFolderRecords) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kFolderRecords);
}
BENCHMARK(BM_ReadFolderInSharedKeyOrder)->Unit(benchmark::kMillisecond);

void BM_ReadFolderDirectSqlite(benchmark::State& state) {
  const std::string& path = FolderTable();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    // Opening, preparing and closing happen in every iteration, to match the OPEN and CLOSE timed
    // in the table benchmark.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT recno, data FROM log WHERE deleted=0 AND folder=?1 ORDER BY sharedkey, recno", -1,
                       &st, nullptr);
    sqlite3_bind_text(st, 1, "InBox", -1, SQLITE_STATIC);
    long n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      LOGRECORDFRAME r;
      // SQLite's blob pointer lasts only until the next step, so the bytes are copied out.
      std::memcpy(r.bytes, sqlite3_column_blob(st, 1), sizeof r.bytes);
      r.SetRecordNumber(int32_t(sqlite3_column_int64(st, 0)));
      benchmark::DoNotOptimize(r.bytes[0]);
      ++n;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (n != kFolderRecords) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kFolderRecords);
}
BENCHMARK(BM_ReadFolderDirectSqlite)->Unit(benchmark::kMillisecond);

// An OutBox with `held` held records before one due fax with its send record.
void BuildOutBox(long held) {
  char logPath[MAX_PATH], sendPath[MAX_PATH];
  MAKEDBFPATH(2, logPath);
  MAKEDBFPATH(3, sendPath);
  // The benchmark library may call this repeatedly, so the earlier queue goes first, including
  // SQLite's side files, which must not meet a new database.
  for (const std::string p : {logPath, sendPath})
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(p + suffix);
  LOGDBF log(logPath, 3);
  SENDDBF send(sendPath, 3);
  if (log.OPEN() != 1 || send.OPEN() != 1) std::abort();
  for (long i = 0; i < held; ++i) {
    // Starting at 10 keeps the names and shared keys of held records apart from the due record,
    // which uses 1.
    LOGRECORDFRAME r = Record("OutBox", i + 10);
    r.SetSchedule(LOGSCHED_HOLD);
    log.CREATERECORD(&r);
  }
  LOGRECORDFRAME due = Record("OutBox", 1);
  due.SetSchedule(2);
  // The same key is set on the send record below; it ties the two together.
  due.SetSendKey("S1");
  log.CREATERECORD(&due);
  SENDRECORDFRAME s;
  s.Clear();
  s.SetKey("S1");
  send.CREATERECORD(&s);
}

void BM_CheckOutBox(benchmark::State& state) {
  Root();
  BuildOutBox(state.range(0));
  PelquinSetTime(kNow);
  COutBoxScheduler scheduler;
  for (auto _ : state) {
    // Every pass must answer 2, so a check that changed the outcome of the next one would stop the
    // run.
    if (scheduler.CheckOutBox() != 2) std::abort();
  }
}
BENCHMARK(BM_CheckOutBox)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Root();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With an error code, remove_all reports a failed deletion there instead of throwing after the
  // results are printed.
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return 0;
}
