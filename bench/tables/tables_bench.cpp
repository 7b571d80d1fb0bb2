// The log table beside SQLite used directly, on a folder of 100,000
// records: reading it in shared-key order, backwards, at random places,
// counting it, writing records into it (on tmpfs and on disk), and the
// OutBox check over a queue with held records in front.
//
// The tables are built on tmpfs when there is one, so that building them is
// not a test of the disk's flushes; the reads are from the page cache either way.
#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "kxstp1.h"
#include "outbox.h"
#include "../common/benchhome.h"
#include "../common/ratio.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Besides being the InBox size that the benchmarks check against, this is the modulus in Record,
// so a new value must share no factor with 7919 or the shared keys start to repeat within the
// folder.
constexpr long kFolderRecords = 100000;
// Stands in for the current time: records are stamped at or before it, and BM_CheckOutBox sets the
// clock to it, so results do not depend on the day of the run.
constexpr long kNow = 1798000000;

std::string g_root;

// Makes the suite folder on the first call and returns the same one afterwards. Making it also
// sets PELQUIN_HOME and PELQUIN_SESSION, which is why some callers ignore the result.
const std::string& Root() {
  if (g_root.empty()) {
    g_root = MakeBenchHome("pelquin-bench");
  }
  return g_root;
}

// Builds the i-th sample record, the same one for the same i. As 7919 and 100,000 share no factor,
// i from 0 to 99,999 gives 100,000 different shared keys in scattered order: i=1 gives 1700007919,
// i=13 gives 1700002947. All have ten digits, so text order and number order agree. From i=100,000
// on the keys repeat.
LOGRECORDFRAME Record(const char* folder, long i) {
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(-1);
  r.SetFolder(folder);
  r.SetName(("name " + std::to_string(i)).c_str());
  r.SetSharedKey(std::to_string(1700000000 + (i * 7919) % kFolderRecords).c_str());
  r.SetType(LOGTYPE_INFAX);
  FORMATDATEFORLOGRECORD(&r, kNow - i);
  FORMATTIMEFORLOGRECORD(&r, kNow - i);
  return r;
}

// 100,000 records in "InBox" and a few thousand elsewhere, built once.
const std::string& FolderTable() {
  static std::string path;
  // An empty path means the table is not built yet. Callers ask for the path before their timed
  // loop, so the build is not counted in the time of whichever benchmark runs first.
  if (path.empty()) {
    path = Root() + "/folder-log.db";
    LOGDBF table(path.c_str(), 3);
    if (table.OPEN() != 1) std::abort();
    for (long i = 0; i < kFolderRecords; ++i) {
      LOGRECORDFRAME r = Record("InBox", i);
      if (table.CREATERECORD(&r) != 1) std::abort();
      // Every twentieth record gets a twin in "Sent", 5,000 in all, created in between the others,
      // so a read or count that ignored the folder would not come out at kFolderRecords.
      if (i % 20 == 0) {
        LOGRECORDFRAME other = Record("Sent", i);
        table.CREATERECORD(&other);
      }
    }
  }
  return path;
}

// The folder through the table, from the first record on or the last back.
void ReadFolderThroughTable(benchmark::State& state, bool backwards) {
  const std::string& path = FolderTable();
  LOGDBF table(path.c_str(), 1);
  for (auto _ : state) {
    // Opening and closing belong to the timed pass, as they do in ReadFolderDirect.
    if (table.OPEN() != 1) std::abort();
    long read = 0;
    for (long i = 0; i < kFolderRecords; ++i, ++read) {
      LOGRECORDFRAME r;
      // The frame carries the folder in and the record out, so it is cleared and given its folder
      // again for each read.
      r.Clear();
      r.SetFolder("InBox");
      // Backwards, i=0 asks for place 99,999 and the last i for place 0. A failed read breaks out
      // before ++read runs, so the count comes up short and the check after CLOSE aborts.
      if (table.GETRECORDFROMOFFSET(&r, backwards ? kFolderRecords - 1 - i : i, 1, LOGINDEX_SHAREDKEY) != 1) break;
      benchmark::DoNotOptimize(r.bytes[0]);
    }
    table.CLOSE();
    if (read != kFolderRecords) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kFolderRecords);
}

void BM_ReadFolderInSharedKeyOrder(benchmark::State& state) { ReadFolderThroughTable(state, false); }
// The ratio divides times already converted to the benchmark's unit, so both members of a pair
// must be registered with the same Unit.
BENCHMARK(BM_ReadFolderInSharedKeyOrder)->Unit(benchmark::kMillisecond);

// The folder stepped straight on SQLite in the order given.
void ReadFolderDirect(benchmark::State& state, const char* sql) {
  const std::string& path = FolderTable();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "InBox", -1, SQLITE_STATIC);
    long n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      LOGRECORDFRAME r;
      // The SQL passed in must select recno first and data second. The blob belongs to SQLite and
      // lasts only until the next step, hence the copy, which also gives this side a filled frame
      // as the table's read does.
      std::memcpy(r.bytes, sqlite3_column_blob(st, 1), sizeof r.bytes);
      r.SetRecordNumber(int32_t(sqlite3_column_int64(st, 0)));
      benchmark::DoNotOptimize(r.bytes[0]);
      ++n;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // A statement that failed to prepare, or a step that ended in an error, leaves the loop early
    // too, and is caught here as a wrong count.
    if (n != kFolderRecords) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kFolderRecords);
}

void BM_ReadFolderDirectSqlite(benchmark::State& state) {
  ReadFolderDirect(state, "SELECT recno, data FROM log WHERE deleted=0 AND folder=?1 ORDER BY sharedkey, recno");
}
BENCHMARK(BM_ReadFolderDirectSqlite)->Unit(benchmark::kMillisecond);


// Backwards from the last record to the first.
void BM_ReadFolderBackwards(benchmark::State& state) { ReadFolderThroughTable(state, true); }
BENCHMARK(BM_ReadFolderBackwards)->Unit(benchmark::kMillisecond);

void BM_ReadFolderBackwardsDirectSqlite(benchmark::State& state) {
  // Both columns are descending, so records with equal shared keys are reversed as well and the
  // order is the exact mirror of the forward one.
  ReadFolderDirect(state,
                   "SELECT recno, data FROM log WHERE deleted=0 AND folder=?1 ORDER BY sharedkey DESC, recno DESC");
}
BENCHMARK(BM_ReadFolderBackwardsDirectSqlite)->Unit(benchmark::kMillisecond);

// One record at a random place of the order (grid scrolling), against one
// record looked up by its number through SQLite's primary key.  The places
// are drawn alike for both; the first read of a state of the table builds
// the samples the table seeks by (BM_ReadFarFirst and BM_ReadFarFirstTwo show that).
std::vector<long> RandomPlaces() {
  std::vector<long> at(4096);
  uint32_t s = 12345;
  for (long& n : at) {
    s = s * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so four are dropped before the
    // remainder is taken. The first place drawn from the fixed seed is 51,015; places run from 0
    // to 99,999.
    n = long((s >> 4) % uint32_t(kFolderRecords));
  }
  return at;
}

void BM_ReadAtRandom(benchmark::State& state) {
  const std::string& path = FolderTable();
  const std::vector<long> at = RandomPlaces();
  LOGDBF table(path.c_str(), 1);
  // Opened once outside the timed loop, so that only the reads are timed and the table object
  // lives through all of them.
  if (table.OPEN() != 1) std::abort();
  size_t i = 0;
  for (auto _ : state) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetFolder("InBox");
    // The places are used in turn and start over after 4,096 reads, however many iterations the
    // library chooses.
    if (table.GETRECORDFROMOFFSET(&r, at[i++ % at.size()], 1, LOGINDEX_SHAREDKEY) != 1) std::abort();
    benchmark::DoNotOptimize(r.bytes[0]);
  }
  table.CLOSE();
}
BENCHMARK(BM_ReadAtRandom)->Unit(benchmark::kMicrosecond);

void BM_ReadAtRandomDirectSqlite(benchmark::State& state) {
  const std::string& path = FolderTable();
  const std::vector<long> at = RandomPlaces();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT recno, data FROM log WHERE recno=?1 AND deleted=0", -1, &st, nullptr);
  size_t i = 0;
  for (auto _ : state) {
    // A statement that has been stepped must be reset before it takes new bindings; without this
    // the second bind would be refused.
    sqlite3_reset(st);
    // Places count from 0 and record numbers from 1, so place 51,015 becomes record 51,016. It
    // need not be the record that the table returns for that place, or even one in InBox: only the
    // cost of one lookup is compared.
    sqlite3_bind_int64(st, 1, at[i++ % at.size()] + 1);
    if (sqlite3_step(st) != SQLITE_ROW) std::abort();
    LOGRECORDFRAME r;
    std::memcpy(r.bytes, sqlite3_column_blob(st, 1), sizeof r.bytes);
    benchmark::DoNotOptimize(r.bytes[0]);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_ReadAtRandomDirectSqlite)->Unit(benchmark::kMicrosecond);

// The first reads far into the folder in a new state of the table: the
// first counts its way there as SQLite's OFFSET does; the second walks the
// order's index once for the samples later ones seek by.
void ReadFarInFreshTable(benchmark::State& state, int reads) {
  const std::string& path = FolderTable();
  for (auto _ : state) {
    // A new object for each iteration keeps anything the previous one had learned about the order
    // out of this one; its construction and opening are timed too.
    LOGDBF fresh(path.c_str(), 1);
    if (fresh.OPEN() != 1) std::abort();
    for (int i = 0; i < reads; ++i) {
      LOGRECORDFRAME r;
      r.Clear();
      r.SetFolder("InBox");
      // The first read is at place 99,999 and the second at 99,997, so the second is neither the
      // same record nor its direct neighbour.
      if (fresh.GETRECORDFROMOFFSET(&r, kFolderRecords - 1 - 2 * i, 1, LOGINDEX_SHAREDKEY) != 1) std::abort();
      benchmark::DoNotOptimize(r.bytes[0]);
    }
  }
}
void BM_ReadFarFirst(benchmark::State& state) { ReadFarInFreshTable(state, 1); }
// Its time includes the first read, so what the second one costs is the difference from
// BM_ReadFarFirst. Both are set against the same single OFFSET read.
void BM_ReadFarFirstTwo(benchmark::State& state) { ReadFarInFreshTable(state, 2); }
BENCHMARK(BM_ReadFarFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFarFirstTwo)->Unit(benchmark::kMillisecond);

// The same through OFFSET, as SQLite counts its way there.
void BM_ReadLastByOffsetDirectSqlite(benchmark::State& state) {
  const std::string& path = FolderTable();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT recno, data FROM log WHERE deleted=0 AND folder=?1 ORDER BY sharedkey, recno "
                       "LIMIT 1 OFFSET ?2",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "InBox", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, kFolderRecords - 1);
    if (sqlite3_step(st) != SQLITE_ROW) std::abort();
    benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}
BENCHMARK(BM_ReadLastByOffsetDirectSqlite)->Unit(benchmark::kMillisecond);

void BM_GetCount(benchmark::State& state) {
  const std::string& path = FolderTable();
  LOGDBF table(path.c_str(), 1);
  for (auto _ : state) {
    // Each iteration opens, counts and closes, while the direct count below keeps one connection
    // and one prepared statement, so the ratio covers the opening as well.
    if (table.OPEN() != 1) std::abort();
    if (table.GETCOUNT("InBox", LOGINDEX_SHAREDKEY, 0, DATATYPES_ALL) != kFolderRecords) std::abort();
    table.CLOSE();
  }
}
BENCHMARK(BM_GetCount)->Unit(benchmark::kMicrosecond);

void BM_GetCountDirectSqlite(benchmark::State& state) {
  const std::string& path = FolderTable();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM log WHERE deleted=0 AND folder=?1", -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, "InBox", -1, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int64(st, 0) != kFolderRecords) std::abort();
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_GetCountDirectSqlite)->Unit(benchmark::kMicrosecond);

// Writes into a copy of the 100,000-record folder: arg 0 on tmpfs, 1 on disk.
std::string WriteTable(int64_t onDisk, const char* who) {
  const std::string dir = onDisk ? "/var/tmp" : Root();
  const std::string path = dir + "/pelquin-bench-write-" + who + "-" + std::to_string(getpid()) + ".db";
  // The copy fails if its target exists, and a leftover -wal file must not be paired with a new
  // database. Removing a file that is not there is no error.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
  fs::copy_file(FolderTable(), path);
  return path;
}

void RemoveTable(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
}

void BM_WriteRecords(benchmark::State& state) {
  const std::string path = WriteTable(state.range(0), "kit");
  const bool update = state.range(1) != 0;
  {
    // The inner block ends the table's life before RemoveTable deletes the files under it.
    LOGDBF table(path.c_str(), 3);
    long i = 0;
    for (auto _ : state) {
      if (table.OPEN() != 1) std::abort();
      // Numbering goes on after the folder's own records, but the shared keys wrap round: i=0
      // gives 1700000000 again, the key of the very first record. New records therefore land all
      // over the key order and not at its end.
      LOGRECORDFRAME r = Record("InBox", kFolderRecords + i);
      // Updates go to records 1, 8, 15 and so on. 7 shares no factor with 100,000, so no record is
      // updated twice within 100,000 iterations.
      if (update) r.SetRecordNumber(int32_t(1 + (i * 7) % kFolderRecords));
      if ((update ? table.UPDATERECORD(&r) : table.CREATERECORD(&r)) != 1) std::abort();
      table.CLOSE();
      ++i;
    }
  }
  RemoveTable(path);
}
BENCHMARK(BM_WriteRecords)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"disk", "update"})->Unit(benchmark::kMicrosecond);

// The same statements straight on SQLite, with the table's durability
// (WAL, synchronous FULL) and its key columns.
void BM_WriteRecordsDirectSqlite(benchmark::State& state) {
  const std::string path = WriteTable(state.range(0), "direct");
  const bool update = state.range(1) != 0;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
  // The synchronous setting belongs to the connection and is not stored in the file, so it has to
  // be set here. With no explicit transaction, each step commits, and is flushed, on its own.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  // Parameters 1 to 5 mean the same in both statements, so the binding code is shared and only the
  // update adds the sixth.
  const char* sql = update ? "UPDATE log SET data=?1, folder=?2, sharedkey=?3, name=?4, stamp=?5 WHERE recno=?6 AND deleted=0"
                           : "INSERT INTO log (data, folder, sharedkey, name, stamp) VALUES (?1, ?2, ?3, ?4, ?5)";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
  long i = 0;
  for (auto _ : state) {
    LOGRECORDFRAME r = Record("InBox", kFolderRecords + i);
    sqlite3_reset(st);
    sqlite3_bind_blob(st, 1, r.bytes, sizeof r.bytes, SQLITE_STATIC);
    // SQLITE_STATIC makes SQLite keep the pointers without copying, so the texts need named
    // strings that live until the step is done; temporaries would be gone by then.
    const std::string folder = r.Folder(), key = r.SharedKey(), name = r.Name();
    sqlite3_bind_text(st, 2, folder.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, key.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 4, name.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 5, GETDATETIMEFROMLOGRECORD(&r));
    if (update) sqlite3_bind_int64(st, 6, 1 + (i * 7) % kFolderRecords);
    if (sqlite3_step(st) != SQLITE_DONE) std::abort();
    ++i;
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  RemoveTable(path);
}
BENCHMARK(BM_WriteRecordsDirectSqlite)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"disk", "update"})->Unit(benchmark::kMicrosecond);

// An OutBox with `held` held records before one due fax with its send record.
void BuildOutBox(long held) {
  char logPath[MAX_PATH], sendPath[MAX_PATH];
  MAKEDBFPATH(2, logPath);
  MAKEDBFPATH(3, sendPath);
  // Each size starts from empty tables; otherwise the records of an earlier run would add to the
  // held ones.
  for (const std::string p : {logPath, sendPath})
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(p + suffix);
  LOGDBF log(logPath, 3);
  SENDDBF send(sendPath, 3);
  if (log.OPEN() != 1 || send.OPEN() != 1) std::abort();
  for (long i = 0; i < held; ++i) {
    // Held records start at i=10 and are stamped kNow-10 or earlier, while the due one is stamped
    // kNow-1, so by time they all come before it.
    LOGRECORDFRAME r = Record("OutBox", i + 10);
    r.SetSchedule(LOGSCHED_HOLD);
    log.CREATERECORD(&r);
  }
  LOGRECORDFRAME due = Record("OutBox", 1);
  due.SetSchedule(2);
  due.SetSendKey("S1");
  log.CREATERECORD(&due);
  SENDRECORDFRAME s;
  s.Clear();
  // Must equal the send key set in the due record, since that is how the direct lookup gets from
  // one table to the other.
  s.SetKey("S1");
  send.CREATERECORD(&s);
}

void BM_CheckOutBox(benchmark::State& state) {
  Root();
  BuildOutBox(state.range(0));
  PelquinSetTime(kNow);
  COutBoxScheduler scheduler;
  for (auto _ : state) {
    // The same answer is demanded on every pass, so a check that used up or altered the due record
    // would abort on the next one.
    if (scheduler.CheckOutBox() != 2) std::abort();
  }
}
BENCHMARK(BM_CheckOutBox)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The due record and its send record looked up straight on SQLite.
void BM_CheckOutBoxDirectSqlite(benchmark::State& state) {
  Root();
  BuildOutBox(state.range(0));
  char logPath[MAX_PATH], sendPath[MAX_PATH];
  MAKEDBFPATH(2, logPath);
  MAKEDBFPATH(3, sendPath);
  sqlite3 *log = nullptr, *send = nullptr;
  if (sqlite3_open_v2(logPath, &log, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_open_v2(sendPath, &send, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    std::abort();
  sqlite3_stmt *due = nullptr, *key = nullptr;
  sqlite3_prepare_v2(log,
                     "SELECT recno, data FROM log WHERE deleted=0 AND folder='OutBox' AND queued<2 "
                     "ORDER BY queued, stamp, recno LIMIT 1",
                     -1, &due, nullptr);
  sqlite3_prepare_v2(send, "SELECT data FROM send WHERE deleted=0 AND sendkey=?1 LIMIT 1", -1, &key, nullptr);
  for (auto _ : state) {
    // Resetting also ends the read that the previous pass left open on the log.
    sqlite3_reset(due);
    if (sqlite3_step(due) != SQLITE_ROW) std::abort();
    LOGRECORDFRAME r;
    std::memcpy(r.bytes, sqlite3_column_blob(due, 1), sizeof r.bytes);
    const std::string k = r.SendKey();
    sqlite3_reset(key);
    sqlite3_bind_text(key, 1, k.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(key) != SQLITE_ROW) std::abort();
    benchmark::DoNotOptimize(sqlite3_column_blob(key, 0));
  }
  sqlite3_finalize(due);
  sqlite3_finalize(key);
  sqlite3_close(log);
  sqlite3_close(send);
}
BENCHMARK(BM_CheckOutBoxDirectSqlite)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Sets the environment before any benchmark runs and makes sure that g_root names a folder when
  // it is removed at the end.
  Root();
  std::vector<benchratio::Pair> pairs = {
      {"BM_ReadFolderInSharedKeyOrder", "BM_ReadFolderDirectSqlite"},
      {"BM_ReadFolderBackwards", "BM_ReadFolderBackwardsDirectSqlite"},
      {"BM_ReadAtRandom", "BM_ReadAtRandomDirectSqlite"},
      {"BM_ReadFarFirst", "BM_ReadLastByOffsetDirectSqlite"},
      {"BM_ReadFarFirstTwo", "BM_ReadLastByOffsetDirectSqlite"},
      {"BM_GetCount", "BM_GetCountDirectSqlite"},
  };
  for (const char* disk : {"0", "1"})
    for (const char* update : {"0", "1"}) {
      // Has to match the name the library forms from ArgNames, such as "/disk:0/update:1". A pair
      // whose name is not found among the results is skipped without a message, as is one left out
      // by a filter.
      const std::string args = std::string("/disk:") + disk + "/update:" + update;
      pairs.push_back({"BM_WriteRecords" + args, "BM_WriteRecordsDirectSqlite" + args});
    }
  for (const char* held : {"0", "1000", "10000", "100000"})
    pairs.push_back({std::string("BM_CheckOutBox/") + held, std::string("BM_CheckOutBoxDirectSqlite/") + held});
  const int rc = benchratio::Main(argc, argv, pairs);
  std::error_code ec;
  // Reached also when the arguments were refused, as Main returns instead of exiting. The on-disk
  // copies in /var/tmp are not under this folder; RemoveTable deletes those.
  fs::remove_all(g_root, ec);
  return rc;
}
