/*
 * Tests tables of fixed-size records kept in an SQLite file, each record stored with key columns
 * that orders and filters work on. The fixture opens every table on one path and one control
 * record, so a test can hold several connections to the same file and find any failure in the
 * shared error code. Records are reached by number, counted from 1, or by place in an order,
 * counted from 0. Reading by place begins a scan, which keeps its view of the table until EndScan
 * or a write through the same table. Some tests change the file behind the table's back to check
 * what is refused.
 */
#include "dbkit.h"

#include "cbase1.h"

#include <gtest/gtest.h>

#include "testenv.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>

using dbkit::ColumnType;
using dbkit::Filter;
using dbkit::OpenMode;
using dbkit::Row;
using dbkit::Table;
using dbkit::Value;

namespace {

constexpr size_t kSize = 16;
// Places of the columns in the layout below; Keys has to give its values in the same order.
enum { C_GROUP, C_RANK, C_LABEL };

const dbkit::TableLayout& Layout() {
  // Order 1 sorts a group by rank, order 2 is the same backwards, and order 3 takes the whole
  // table by label. Being static, the layout outlives every table opened with it.
  static const dbkit::TableLayout layout = {
      "items",
      kSize,
      {{"grp", ColumnType::Text}, {"rank", ColumnType::Integer}, {"label", ColumnType::Text}},
      {{1, {C_GROUP}, {C_RANK}}, {2, {C_GROUP}, {C_RANK}, true}, {3, {}, {C_LABEL}}},
      1,
  };
  return layout;
}

struct Rec {
  uint8_t b[kSize] = {};
  // The tag takes the first bytes of the record and the rest stays zero, so one number is enough
  // to recognise a record.
  explicit Rec(int tag = 0) { std::memcpy(b, &tag, sizeof tag); }
  int Tag() const {
    int t;
    std::memcpy(&t, b, sizeof t);
    return t;
  }
};

Row Keys(const std::string& group, int64_t rank, const std::string& label) {
  return {Value::Text(group), Value::Int(rank), Value::Text(label)};
}

class DbKitTable : public ::testing::Test {
 protected:
  void SetUp() override {
    DbKitInit(&code);
    // Named after the running test, so no two tests of this fixture share a file.
    path = testenv::MakeTempDir(std::string("kit-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/items.db";
  }
  std::unique_ptr<Table> Open(OpenMode mode = OpenMode::ReadWrite) { return Table::Open(&code, path, Layout(), mode); }
  // The tags read back through an order, from 0 until there are no more.
  std::vector<int> ReadAll(Table& t, int order, const Row& within) {
    std::vector<int> tags;
    Rec r;
    // Places count from 0, while ReadNth gives the record number, which is above 0. Past the last
    // record it is negative, and that ends the loop.
    for (int64_t n = 0; t.ReadNth(order, within, n, r.b) > 0; ++n) tags.push_back(r.Tag());
    return tags;
  }
  CODE4 code;
  std::string path;
};

TEST_F(DbKitTable, StoresReadsWritesAndMarksRecords) {
  auto t = Open();
  ASSERT_TRUE(t);
  Rec a(11), b(22);
  const int64_t na = t->Append(Keys("g", 1, "a"), a.b);
  const int64_t nb = t->Append(Keys("g", 2, "b"), b.b);
  EXPECT_EQ(na, 1);
  EXPECT_EQ(nb, 2);

  Rec got;
  ASSERT_TRUE(t->Read(nb, got.b));
  EXPECT_EQ(got.Tag(), 22);
  Rec changed(33);
  EXPECT_TRUE(t->Write(nb, Keys("g", 2, "b"), changed.b));
  ASSERT_TRUE(t->Read(nb, got.b));
  EXPECT_EQ(got.Tag(), 33);

  EXPECT_TRUE(t->MarkDeleted(na));
  EXPECT_TRUE(t->IsDeleted(na));
  EXPECT_FALSE(t->Read(na, got.b));
  EXPECT_FALSE(t->Write(na, Keys("g", 1, "a"), a.b)) << "a deleted record is not written";
  EXPECT_FALSE(t->Read(99, got.b));
  // Count leaves out records marked deleted, while CountAll has them until a Pack takes them away.
  EXPECT_EQ(t->Count({}), 1);
  EXPECT_EQ(t->CountAll(), 2);
  // Taking the mark off brings the record back, since marking alone removes nothing.
  EXPECT_TRUE(t->MarkDeleted(na, false));
  EXPECT_EQ(t->Count({}), 2);
}

TEST_F(DbKitTable, RecordNumbersAreNeverReused) {
  auto t = Open();
  ASSERT_TRUE(t);
  Rec r(1);
  const int64_t first = t->Append(Keys("g", 1, ""), r.b);
  ASSERT_TRUE(t->MarkDeleted(first));
  ASSERT_EQ(t->Pack(), 1);
  // The table is empty by now. A plain SQLite table would number from the highest row present and
  // give out 1 again.
  EXPECT_GT(t->Append(Keys("g", 1, ""), r.b), first);
}

TEST_F(DbKitTable, RecordsSurviveCloseAndReopen) {
  {
    // The inner block closes the table, so the read below comes from the file through a new
    // connection.
    auto t = Open();
    Rec r(7);
    ASSERT_EQ(t->Append(Keys("g", 1, "x"), r.b), 1);
  }
  auto t = Open(OpenMode::Read);
  ASSERT_TRUE(t);
  Rec got;
  ASSERT_TRUE(t->Read(1, got.b));
  EXPECT_EQ(got.Tag(), 7);
}

TEST_F(DbKitTable, OrdersSortWithinTheirSelection) {
  auto t = Open();
  ASSERT_TRUE(t);
  struct {
    const char* group;
    int rank;
    int tag;
  } rows[] = {{"a", 5, 1}, {"b", 1, 2}, {"a", 2, 3}, {"a", 9, 4}, {"b", 0, 5}, {"a", 2, 6}};
  for (auto& r : rows) {
    Rec rec(r.tag);
    // The tag goes in as the label too, and the records are appended in the order listed, so the
    // two of group a with rank 2 have record numbers 3 and 6.
    ASSERT_GT(t->Append(Keys(r.group, r.rank, std::to_string(r.tag)), rec.b), 0);
  }
  // Equal keys keep record-number order (ascending) or its reverse.
  EXPECT_EQ(ReadAll(*t, 1, {Value::Text("a")}), (std::vector<int>{3, 6, 1, 4}));
  // Ranks 9, 5, 2, 2: of the two equal ones the later record, tag 6, now comes first.
  EXPECT_EQ(ReadAll(*t, 2, {Value::Text("a")}), (std::vector<int>{4, 1, 6, 3}));
  EXPECT_EQ(ReadAll(*t, 1, {Value::Text("b")}), (std::vector<int>{5, 2}));
  EXPECT_EQ(ReadAll(*t, 1, {Value::Text("none")}), std::vector<int>{});
  EXPECT_EQ(ReadAll(*t, 3, {}), (std::vector<int>{1, 2, 3, 4, 5, 6}));

  // Random access answers the same as reading one after the other.
  Rec r;
  EXPECT_GT(t->ReadNth(1, {Value::Text("a")}, 2, r.b), 0);
  EXPECT_EQ(r.Tag(), 1);
  EXPECT_GT(t->ReadNth(1, {Value::Text("a")}, 0, r.b), 0);
  EXPECT_EQ(r.Tag(), 3);
  // Group a has four records at places 0 to 3, so 4 is just past the end.
  EXPECT_LT(t->ReadNth(1, {Value::Text("a")}, 4, r.b), 0);
  EXPECT_LT(t->ReadNth(1, {Value::Text("a")}, -1, r.b), 0);
}

TEST_F(DbKitTable, ReadingOnSeesWritesOfOtherConnections) {
  auto reader = Open();
  auto writer = Open();
  ASSERT_TRUE(reader && writer);
  for (int rank : {10, 20, 30}) {
    Rec rec(rank);
    writer->Append(Keys("g", rank, ""), rec.b);
  }
  Rec r;
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 0, r.b), 0);
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 1, r.b), 0);
  EXPECT_EQ(r.Tag(), 20);
  // Another program puts a record before the ones already read: the scan
  // goes on in the state it began in, and the next scan sees the third
  // record of the order is now the one ranked 20.
  Rec early(5);
  writer->Append(Keys("g", 5, ""), early.b);
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 2, r.b), 0);
  EXPECT_EQ(r.Tag(), 30);
  reader->EndScan();
  // With the new record the order is 5, 10, 20, 30, so place 2 holds 20 and no longer 30.
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 2, r.b), 0);
  EXPECT_EQ(r.Tag(), 20);
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 3, r.b), 0);
  EXPECT_EQ(r.Tag(), 30);

  // Its own writes count the same.
  Rec earlier(1);
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 0, r.b), 0);
  reader->Append(Keys("g", 1, ""), earlier.b);
  // No EndScan is needed after a write through the same table: the order is now 1, 5, 10, 20, 30,
  // and place 1 gives 5.
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 1, r.b), 0);
  EXPECT_EQ(r.Tag(), 5);
}

// Every way of reaching a record of an order (from the start, stepping on,
// stepping back, jumping anywhere, mixed) gives the record at that place,
// with long runs of equal keys and short ones, in both directions of an order.
TEST_F(DbKitTable, EveryWayOfReadingFindsTheRecordAtItsPlace) {
  auto t = Open();
  ASSERT_TRUE(t);
  // Ranks: a run of 120 equal ones, then runs of 1 to 4, some deleted.
  struct Item { int tag; int64_t rank; int64_t recno; };
  std::vector<Item> items;
  for (int i = 0; i < 400; ++i) {
    // 37 and 90 have no common factor, so the ranks after the long run go through all 90 values
    // before one comes again.
    const int64_t rank = i < 120 ? 50 : (i * 37) % 90;
    Rec rec(i);
    const int64_t recno = t->Append(Keys(i % 7 == 3 ? "other" : "g", rank, ""), rec.b);
    ASSERT_GT(recno, 0);
    // Records of the other group and deleted ones are in the table but not in the expected list,
    // so a read that counted them would be out of place.
    if (i % 7 == 3) continue;
    if (i % 11 == 5) {
      ASSERT_TRUE(t->MarkDeleted(recno));
      continue;
    }
    items.push_back({i, rank, recno});
  }
  for (int orderNumber : {1, 2}) {
    SCOPED_TRACE(orderNumber);
    std::vector<Item> want = items;
    std::sort(want.begin(), want.end(), [&](const Item& a, const Item& b) {
      const bool less = a.rank != b.rank ? a.rank < b.rank : a.recno < b.recno;
      // The reverse order has to be false for a record compared with itself, as std::sort
      // requires; a bare !less would be true there.
      return orderNumber == 1 ? less : !less && (a.rank != b.rank || a.recno != b.recno);
    });
    const int64_t count = int64_t(want.size());
    const Row within = {Value::Text("g")};
    auto expectAt = [&](int64_t n) {
      Rec r;
      const int64_t recno = t->ReadNth(orderNumber, within, n, r.b);
      if (n >= count) {
        // Past the end the answer is exactly -1, and the loops below ask for that place too.
        EXPECT_EQ(recno, -1) << n;
        return;
      }
      EXPECT_EQ(recno, want[size_t(n)].recno) << n;
      EXPECT_EQ(r.Tag(), want[size_t(n)].tag) << n;
    };
    for (int64_t n = 0; n <= count; ++n) expectAt(n);
    t->EndScan();
    for (int64_t n = count; n >= 0; --n) expectAt(n);
    uint32_t seed = 7;
    for (int i = 0; i < 300; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Gives places from 0 to count + 1, so some jumps land beyond the end.
      const int64_t n = int64_t((seed >> 8) % uint32_t(count + 2));
      expectAt(n);
      // Now and then a step on or back from there, or a new scan.
      if (i % 3 == 0 && n + 1 <= count) expectAt(n + 1);
      if (i % 5 == 0 && n > 0) expectAt(n - 1);
      if (i % 17 == 0) t->EndScan();
    }
  }
}

// A scan reads one state of the table even while another program writes;
// the next scan reads the new one, and the records it is told about by
// number are those of its own state.
TEST_F(DbKitTable, AScanSeesOneStateAndTheNextSeesTheNewOne) {
  auto reader = Open(OpenMode::Read);
  auto writer = Open();
  ASSERT_TRUE(reader && writer);
  for (int i = 0; i < 100; ++i) {
    Rec rec(i);
    writer->Append(Keys("g", i, ""), rec.b);
  }
  Rec r;
  // The first read fixes the state that this scan goes on seeing.
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 50, r.b), 0);
  EXPECT_EQ(r.Tag(), 50);
  for (int i = 0; i < 10; ++i) {
    Rec rec(1000 + i);
    // Rank -1 sorts ahead of all the others, so in the new state every earlier record stands ten
    // places further on.
    writer->Append(Keys("g", -1, ""), rec.b);
  }
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 80, r.b), 0);
  EXPECT_EQ(r.Tag(), 80);
  // Counting during a scan uses the scan's state as well: 100, although 110 are stored.
  EXPECT_EQ(reader->Count({{Filter::Equals, C_GROUP, Value::Text("g")}}), 100);
  reader->EndScan();
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 80, r.b), 0);
  // Ten new records come first, so place 80 now holds the one with tag 80 - 10 = 70.
  EXPECT_EQ(r.Tag(), 70);
  EXPECT_EQ(reader->Count({{Filter::Equals, C_GROUP, Value::Text("g")}}), 110);
  // A write is never held up by a scan, and the scan's end lets it be seen.
  Rec late(2000);
  EXPECT_GT(writer->Append(Keys("g", 1000, ""), late.b), 0);
  reader->EndScan();
  // Rank 1000 sorts last of the 111 records, which puts it at place 110.
  ASSERT_GT(reader->ReadNth(1, {Value::Text("g")}, 110, r.b), 0);
  EXPECT_EQ(r.Tag(), 2000);
}

TEST_F(DbKitTable, CountsWithFilters) {
  auto t = Open();
  ASSERT_TRUE(t);
  Rec r;
  t->Append(Keys("a", 0x10, ""), r.b);
  t->Append(Keys("a", 0x01, ""), r.b);
  t->Append(Keys("a", 0x11, ""), r.b);
  t->Append(Keys("b", 0x00, ""), r.b);
  struct {
    std::vector<Filter> filters;
    int64_t expected;
  } cases[] = {
      {{}, 4},
      {{{Filter::Equals, C_GROUP, Value::Text("a")}}, 3},
      {{{Filter::Equals, C_GROUP, Value::Text("a")}, {Filter::BitsClear, C_RANK, Value::Int(0x10)}}, 1},
      {{{Filter::BitsSet, C_RANK, Value::Int(0x01)}}, 2},
      {{{Filter::Equals, C_RANK, Value::Int(0)}}, 1},
  };
  // Several filters have to hold together. Of the ranks 0x10, 0x01 and 0x11 in group a, only 0x01
  // has bit 0x10 clear, which gives 1; bit 0x01 is set in two of all four.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(t->Count(cases[i].filters), cases[i].expected) << i;
  // The layout has three columns. The answer is -1 and not 0, so a bad filter can be told from an
  // empty result.
  EXPECT_EQ(t->Count({{Filter::Equals, 7, Value::Int(0)}}), -1) << "a column the table lacks";
}

// Values are bound, never pasted into the statement.
TEST_F(DbKitTable, ValuesWithSqlInThemAreJustText) {
  auto t = Open();
  ASSERT_TRUE(t);
  // As part of the statement, the quote would end the text and the OR would let every record
  // through; the count of 1 below shows that it is compared as a value.
  const std::string nasty = "x' OR '1'='1'; DROP TABLE items; --";
  Rec r(1), other(2);
  t->Append(Keys(nasty, 1, nasty), r.b);
  t->Append(Keys("plain", 1, "plain"), other.b);
  EXPECT_EQ(t->Count({{Filter::Equals, C_GROUP, Value::Text(nasty)}}), 1);
  EXPECT_EQ(ReadAll(*t, 1, {Value::Text(nasty)}), std::vector<int>{1});
  EXPECT_EQ(t->CountAll(), 2);
}

TEST_F(DbKitTable, ReadOnlyTableRefusesWrites) {
  // This table is closed again at once and leaves an empty file for the read-only open.
  ASSERT_TRUE(Open());
  auto t = Open(OpenMode::Read);
  ASSERT_TRUE(t);
  Rec r;
  EXPECT_EQ(t->Append(Keys("g", 1, ""), r.b), -1);
  EXPECT_EQ(code.errorCode, DBKIT_ERR_READONLY);
  EXPECT_EQ(t->CountAll(), 0);
}

TEST_F(DbKitTable, FailuresAreReportedOnTheControlRecord) {
  auto t = Table::Open(&code, testenv::Root() + "/no/such/folder/x.db", Layout(), OpenMode::ReadWrite);
  EXPECT_FALSE(t);
  EXPECT_EQ(code.errorCode, DBKIT_ERR_OPEN);
  EXPECT_EQ(code.lastErrorCode, DBKIT_ERR_OPEN) << "the hooks saw it";

  auto ok = Open();
  ASSERT_TRUE(ok);
  Rec r;
  // The layout has no order 42. That is an error of its own kind, not an empty order.
  EXPECT_LT(ok->ReadNth(42, {}, 0, r.b), 0);
  EXPECT_EQ(code.errorCode, DBKIT_ERR_ORDER);
}

TEST_F(DbKitTable, FileOfAnotherKindIsRefused) {
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The table has the right name, but neither the columns nor the version of the layout.
    sqlite3_exec(db, "CREATE TABLE items (x); PRAGMA user_version=7;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  EXPECT_FALSE(Open());
  EXPECT_EQ(code.errorCode, DBKIT_ERR_SCHEMA);

  testenv::WriteFile(path, "this is not a database file, just some text that is long enough to matter");
  // SQLite keeps these two beside a database in WAL mode. They belong to the old content and are
  // removed so that only the text file is judged.
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  EXPECT_FALSE(Open());
}

TEST_F(DbKitTable, StoredRecordOfTheWrongSizeIsNotCopied) {
  {
    auto t = Open();
    Rec r(1);
    ASSERT_EQ(t->Append(Keys("g", 1, ""), r.b), 1);
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Makes the stored record 4000 bytes long, while the caller's buffer has room for 16.
    sqlite3_exec(db, "UPDATE items SET data=zeroblob(4000)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  auto t = Open();
  ASSERT_TRUE(t);
  // The tag 5 is in no stored record, so it shows whether a failed read has touched the buffer.
  Rec got(5);
  EXPECT_FALSE(t->Read(1, got.b));
  EXPECT_EQ(got.Tag(), 5) << "the caller's buffer is left alone";
  EXPECT_LT(t->ReadNth(1, {Value::Text("g")}, 0, got.b), 0);
  EXPECT_EQ(code.errorCode, DBKIT_ERR_RECORD);
}

std::vector<std::array<int32_t, 3>> g_packCalls;
// The hook is a plain function without a capture, so it leaves its calls in a global, which the
// test clears before each Pack.
void RecordPack(int32_t number, int32_t count, int32_t user) { g_packCalls.push_back({number, count, user}); }

TEST_F(DbKitTable, PackCallsTheHookBeforeEveryRecordAndKeepsNumbers) {
  auto t = Open();
  ASSERT_TRUE(t);
  for (int i = 1; i <= 5; ++i) {
    Rec r(i * 10);
    ASSERT_EQ(t->Append(Keys("g", i, ""), r.b), i);
  }
  ASSERT_TRUE(t->MarkDeleted(2));
  ASSERT_TRUE(t->MarkDeleted(4));
  g_packCalls.clear();
  SETPACKHOOK(&code, RecordPack, 77);
  // The result is the number of records removed, here 2 and 4, and not the number of hook calls.
  EXPECT_EQ(t->Pack(), 2);
  // From 1, with the count taken at the start, deleted records included.
  ASSERT_EQ(g_packCalls.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g_packCalls[i], (std::array<int32_t, 3>{i + 1, 5, 77}));
  EXPECT_EQ(t->CountAll(), 3);
  Rec got;
  ASSERT_TRUE(t->Read(5, got.b));
  // Record 5 keeps its number although two before it are gone.
  EXPECT_EQ(got.Tag(), 50);
  EXPECT_FALSE(t->Read(4, got.b));

  g_packCalls.clear();
  // Setting a hook hands back the one set before.
  EXPECT_EQ(SETPACKHOOK(&code, nullptr, 0), &RecordPack);
  EXPECT_EQ(t->Pack(), 0) << "no hook, nothing to remove";
  EXPECT_TRUE(g_packCalls.empty());
}

}  // namespace
