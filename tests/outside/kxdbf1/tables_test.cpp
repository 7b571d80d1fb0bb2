// Orders, counts and the send table.
#include "kxdbf1.h"

#include <gtest/gtest.h>

#include "logtables.h"
#include "testenv.h"

#include <algorithm>
#include <functional>

namespace {

// Rows are filled by position and the defaults cover what is left out, so folder and name are
// enough. A new field belongs at the end, or the existing rows shift their values.
struct Fields {
  const char* folder;
  const char* name;
  int schedule = 0;
  long stamp = 0;  // 0: no date
  const char* sharedKey = "";
  uint16_t amount = 0;
  uint16_t flags = 0;
  uint16_t type = 0;
};

// Each test gets a fresh table, opened for writing (mode 3), in a folder named after the test. Add
// stores records in call order and Read lists a folder in a given order, so expectations can be
// written as lists of names.
class LogOrders : public ::testing::Test {
 protected:
  void SetUp() override {
    path = testenv::MakeTempDir(std::string("orders-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/log.db";
    table = std::make_unique<LOGDBF>(path.c_str(), 3);
    ASSERT_EQ(table->OPEN(), 1);
  }
  void Add(const Fields& s) {
    LOGRECORDFRAME r;
    r.Clear();
    r.SetRecordNumber(-1);
    r.SetFolder(s.folder);
    r.SetName(s.name);
    r.SetSchedule(uint16_t(s.schedule));
    // Without a stamp the date and time stay as Clear left them, which sorts before any real date.
    if (s.stamp) {
      FORMATDATEFORLOGRECORD(&r, s.stamp);
      FORMATTIMEFORLOGRECORD(&r, s.stamp);
    }
    r.SetSharedKey(s.sharedKey);
    r.SetAmount(s.amount);
    r.SetFlags(s.flags);
    r.SetType(s.type);
    // A failed ASSERT leaves Add but not the test that called it; the test goes on with the record
    // missing.
    ASSERT_EQ(table->CREATERECORD(&r), 1);
  }
  // Names read in an order from offset 0 on, with a fresh key frame each
  // time (folder and, for the shared-key order, the key set).
  std::vector<std::string> Read(const char* folder, LOGINDEX order, const char* key = "") {
    std::vector<std::string> names;
    // Offsets count up until a read does not answer 1, so the end of the folder ends the loop.
    for (long n = 0;; ++n) {
      LOGRECORDFRAME r;
      // The frame is both the question and the answer: a read fills it with the record found, so
      // folder and key must be set anew for each offset.
      r.Clear();
      r.SetFolder(folder);
      r.SetSharedKey(key);
      if (table->GETRECORDFROMOFFSET(&r, n, 1, order) != 1) break;
      EXPECT_EQ(r.Folder(), folder);
      names.push_back(r.Name());
    }
    return names;
  }
  std::string path;
  std::unique_ptr<LOGDBF> table;
};

using Names = std::vector<std::string>;
// Stamps are in seconds, so kBase + 30 is half a minute later and kBase + kDay the same time on
// the next day.
constexpr long kDay = 86400;
constexpr long kBase = 1790000000;  // a Tuesday in 2026

TEST_F(LogOrders, EachOrderRunsWithinTheFolder) {
  Add({"OutBox", "b", 2, kBase + 30, "k2", 30});
  // This record has the smallest amount and the earliest real date, so it would show up near the
  // front of several lists if an order did not stay within its folder.
  Add({"InBox", "other", 1, kBase - 99 * kDay, "k1", 1});
  Add({"OutBox", "a", 3, kBase + 10, "k1", 20});
  Add({"OutBox", "c", 1, kBase + 20, "k1", 10});
  Add({"OutBox", "d", 2, 0, "", 20});

  // Ties fall back to the stored order: a and d both have amount 20 and a was stored first. b and
  // d share schedule 2; LOGINDEX_SCHEDULE keeps them as stored (b, d), but LOGINDEX_DUE goes on to
  // the date, and d without a date comes first.
  struct {
    LOGINDEX order;
    Names expected;
  } cases[] = {
      {LOGINDEX_RECORDNUMBER, {"b", "a", "c", "d"}},
      {LOGINDEX_NAME, {"a", "b", "c", "d"}},
      {LOGINDEX_AMOUNT, {"c", "a", "d", "b"}},
      {LOGINDEX_SHAREDKEY, {"d", "a", "c", "b"}},
      {LOGINDEX_DATETIME, {"d", "a", "c", "b"}},
      {LOGINDEX_DATETIMENEWEST, {"b", "c", "a", "d"}},
      // Immediate first, then the most due; the held one last.
      {LOGINDEX_DUE, {"c", "d", "b", "a"}},
      {LOGINDEX_SCHEDULE, {"c", "b", "d", "a"}},
  };
  for (auto& c : cases) EXPECT_EQ(Read("OutBox", c.order), c.expected) << "order " << c.order;
  EXPECT_EQ(Read("InBox", LOGINDEX_DUE), Names{"other"});
  // A folder with no records gives an empty list, not an error.
  EXPECT_EQ(Read("Sent", LOGINDEX_DUE), Names{});
}

// Orders by one field: records stored out of order come back sorted by it,
// equal values in the order they were stored.
TEST_F(LogOrders, EveryFieldOrderSortsByItsField) {
  // Each row pairs an order with a setter for the field it sorts by. The text setters add one
  // digit to a fixed prefix, so text order and number order agree.
  struct {
    LOGINDEX order;
    std::function<void(LOGRECORDFRAME&, int)> set;
  } cases[] = {
      {LOGINDEX_AMOUNT, [](LOGRECORDFRAME& r, int v) { r.SetAmount(uint16_t(v)); }},
      {LOGINDEX_STATION, [](LOGRECORDFRAME& r, int v) { r.SetStation(("st" + std::to_string(v)).c_str()); }},
      {LOGINDEX_SUBJECT, [](LOGRECORDFRAME& r, int v) { r.SetSubject(("su" + std::to_string(v)).c_str()); }},
      {LOGINDEX_DURATION, [](LOGRECORDFRAME& r, int v) { r.SetDuration(v * 1000); }},
      {LOGINDEX_TYPE, [](LOGRECORDFRAME& r, int v) { r.SetType(uint16_t(v)); }},
      {LOGINDEX_COMPANY, [](LOGRECORDFRAME& r, int v) { r.SetCompany(("co" + std::to_string(v)).c_str()); }},
      {LOGINDEX_SHAREDKEY, [](LOGRECORDFRAME& r, int v) { r.SetSharedKey(std::to_string(v).c_str()); }},
      {LOGINDEX_KEYWORDS, [](LOGRECORDFRAME& r, int v) { r.SetKeyWords(("kw" + std::to_string(v)).c_str()); }},
      {LOGINDEX_NAME, [](LOGRECORDFRAME& r, int v) { r.SetName(("n" + std::to_string(v)).c_str()); }},
      {LOGINDEX_NUMBER, [](LOGRECORDFRAME& r, int v) { r.SetNumber(("555" + std::to_string(v)).c_str()); }},
      {LOGINDEX_DATETIME, [](LOGRECORDFRAME& r, int v) {
         FORMATDATEFORLOGRECORD(&r, kBase + v * kDay);
         FORMATTIMEFORLOGRECORD(&r, kBase + v * kDay);
       }},
      {LOGINDEX_CHANNEL, [](LOGRECORDFRAME& r, int v) { r.SetChannel(uint16_t(v)); }},
      {LOGINDEX_ATTEMPTS, [](LOGRECORDFRAME& r, int v) { r.SetAttempts(uint16_t(v)); }},
      {LOGINDEX_CONNECTIONRATE, [](LOGRECORDFRAME& r, int v) { r.SetConnectionRate(v * 2400); }},
      {LOGINDEX_STATUS, [](LOGRECORDFRAME& r, int v) { r.SetFlags(uint16_t(v)); }},
  };
  // Values by the order stored; the tag in +1167 tells the records apart.
  const int values[] = {3, 1, 2, 1, 0};
  // t0 to t4 hold 3, 1, 2, 1 and 0. Sorted by value that is t4 (0), t1 and t3 (both 1, as stored),
  // t2 (2), t0 (3).
  const Names expected = {"t4", "t1", "t3", "t2", "t0"};
  for (auto& c : cases) {
    // All the orders share one table, so each uses a folder of its own to keep its five records
    // apart.
    const std::string folder = "F" + std::to_string(c.order);
    for (int i = 0; i < 5; ++i) {
      LOGRECORDFRAME r;
      r.Clear();
      r.SetFolder(folder.c_str());
      // The tag goes in the cover page because none of the orders tried here sorts by it.
      r.SetCoverPage(("t" + std::to_string(i)).c_str());
      c.set(r, values[i]);
      ASSERT_EQ(table->CREATERECORD(&r), 1);
    }
    // A record of another folder with the smallest value stays out.
    LOGRECORDFRAME other;
    other.Clear();
    other.SetFolder("Elsewhere");
    other.SetCoverPage("x");
    c.set(other, 0);
    ASSERT_EQ(table->CREATERECORD(&other), 1);
    Names got;
    for (long n = 0;; ++n) {
      LOGRECORDFRAME r;
      r.Clear();
      r.SetFolder(folder.c_str());
      if (table->GETRECORDFROMOFFSET(&r, n, 1, c.order) != 1) break;
      got.push_back(r.CoverPage());
    }
    EXPECT_EQ(got, expected) << "order " << c.order;
    EXPECT_EQ(table->GETCOUNT(folder.c_str(), c.order, 0, DATATYPES_ALL), 5);
  }
}

TEST_F(LogOrders, SharedKeyOrderFindsTheRecordsHoldingTheKey) {
  Add({"InBox", "in", 0, 0, "123"});
  Add({"OutBox", "first", 0, 0, "122"});
  Add({"OutBox", "match", 0, 0, "123"});
  Add({"OutBox", "after", 0, 0, "124"});
  // A key in the frame narrows the order to records holding exactly that key: neither "after", the
  // next one up, nor the InBox record with the same key is returned. With an empty key the whole
  // folder is read.
  EXPECT_EQ(Read("OutBox", LOGINDEX_SHAREDKEY, "123"), Names{"match"});
  EXPECT_EQ(Read("OutBox", LOGINDEX_SHAREDKEY, "125"), Names{}) << "never a record with another key";
  EXPECT_EQ(Read("OutBox", LOGINDEX_SHAREDKEY), (Names{"first", "match", "after"}));
}

// Among the schedule 2 records the earlier date wins. "now" has schedule 1 and leads although its
// date is five days ahead. "held", "skipped" and "finished" have the oldest dates and still come
// last, so the date alone does not decide; the skip flag outweighs even schedule 1.
TEST_F(LogOrders, DueOrderPutsTheOverdueBeforeTheLater) {
  Add({"OutBox", "tomorrow", 2, kBase + kDay});
  Add({"OutBox", "held", LOGSCHED_HOLD, kBase - 9 * kDay});
  Add({"OutBox", "overdue", 2, kBase - kDay});
  Add({"OutBox", "skipped", 1, kBase - 9 * kDay, "", 0, LOGFLAG_SKIP});
  Add({"OutBox", "now", 1, kBase + 5 * kDay});
  Add({"OutBox", "finished", LOGSCHED_NONE, kBase - 9 * kDay});
  EXPECT_EQ(Read("OutBox", LOGINDEX_DUE), (Names{"now", "overdue", "tomorrow", "held", "skipped", "finished"}));
}

TEST_F(LogOrders, ReadingOnAfterChangesSeesTheTableAsItIs) {
  for (const char* n : {"a", "c", "e"}) Add({"OutBox", n});
  LOGRECORDFRAME r;
  r.Clear();
  r.SetFolder("OutBox");
  ASSERT_EQ(table->GETRECORDFROMOFFSET(&r, 0, 1, LOGINDEX_NAME), 1);
  EXPECT_EQ(r.Name(), "a");
  // Another program adds a record that sorts before the next one.
  {
    // A second table object on the same path plays the other program.
    LOGDBF other(path.c_str(), 3);
    ASSERT_EQ(other.OPEN(), 1);
    LOGRECORDFRAME b;
    b.Clear();
    b.SetFolder("OutBox");
    b.SetName("b");
    ASSERT_EQ(other.CREATERECORD(&b), 1);
  }
  // Seen from the next use of the table on.
  table->CLOSE();
  ASSERT_EQ(table->OPEN(), 1);
  r.Clear();
  r.SetFolder("OutBox");
  // Offset 1 was "c" before; it is now "b", because offsets are counted in the table as it stands
  // and not in a list kept from the first read.
  ASSERT_EQ(table->GETRECORDFROMOFFSET(&r, 1, 1, LOGINDEX_NAME), 1);
  EXPECT_EQ(r.Name(), "b");
  // A record deleted here is skipped at once.
  ASSERT_EQ(table->DELETERECORD(&r), 1);
  r.Clear();
  r.SetFolder("OutBox");
  // The same offset now gives "c", without closing and opening again: the object's own deletion
  // shows at once.
  ASSERT_EQ(table->GETRECORDFROMOFFSET(&r, 1, 1, LOGINDEX_NAME), 1);
  EXPECT_EQ(r.Name(), "c");
}

// A table object used again after its file was removed or replaced writes
// to the file now at the path, never to the one that is gone.
TEST_F(LogOrders, ReopeningFollowsAFileMadeAnew) {
  Add({"OutBox", "old"});
  table->CLOSE();
  logtables::Remove(path);
  // The same object is opened again after its file was removed; it must make a new file and not go
  // on with the old one.
  ASSERT_EQ(table->OPEN(), 1);
  Add({"OutBox", "new"});
  table->CLOSE();
  LOGDBF reader(path.c_str(), 1);
  ASSERT_EQ(reader.OPEN(), 1);
  // A separate object reads what is at the path now. A count of 1 shows that "new" went there and
  // that "old" did not come back.
  EXPECT_EQ(reader.GETCOUNT("OutBox", LOGINDEX_NAME, 0, DATATYPES_ALL), 1);
  LOGRECORDFRAME r;
  r.Clear();
  r.SetFolder("OutBox");
  ASSERT_EQ(reader.GETRECORDFROMOFFSET(&r, 0, 1, LOGINDEX_NAME), 1);
  EXPECT_EQ(r.Name(), "new");
}

TEST_F(LogOrders, BadOrdersAndOffsetsReadNothing) {
  Add({"OutBox", "a"});
  LOGRECORDFRAME r;
  // These numbers name no order that can be read. They must answer 0 and not fall back to some
  // other order.
  for (int order : {1, 10, 15, 17, 21, 99, -1, -8}) {
    r.Clear();
    r.SetFolder("OutBox");
    EXPECT_EQ(table->GETRECORDFROMOFFSET(&r, 0, 1, LOGINDEX(order)), 0) << order;
  }
  r.Clear();
  r.SetFolder("OutBox");
  EXPECT_EQ(table->GETRECORDFROMOFFSET(&r, -1, 1, LOGINDEX_NAME), 0);
  // The table holds one record, so offset 1 is the first one past the end.
  EXPECT_EQ(table->GETRECORDFROMOFFSET(&r, 1, 1, LOGINDEX_NAME), 0);
  EXPECT_EQ(table->GETRECORDFROMOFFSET(nullptr, 0, 1, LOGINDEX_NAME), 0);
}

TEST_F(LogOrders, CountsByFolderByKindAndByKey) {
  // Unread means that LOGFLAG_READ is not set. Of the three InBox records one is read, which
  // leaves two unread, and one of those is a received fax.
  Add({"InBox", "new fax", 4, 0, "s1", 0, 0, LOGTYPE_INFAX});
  Add({"InBox", "read fax", 4, 0, "s1", 0, LOGFLAG_READ | LOGFLAG_RECEIVED, LOGTYPE_INFAX});
  Add({"InBox", "new data", 4, 0, "", 0, 0, LOGTYPE_INDATA});
  Add({"Sent", "copy", 4, 0, "s1", 0, 0, LOGTYPE_OUTFAX});
  Add({"OutBox", "x", 2, 0, "s2"});
  struct {
    const char* folder;
    int flags;
    DATATYPES type;
    long expected;
  } cases[] = {
      {"InBox", 0, DATATYPES_ALL, 3},
      {"InBox", LOGCOUNT_UNREAD, DATATYPES_ALL, 2},
      {"InBox", LOGCOUNT_UNREAD, DATATYPES_INFAX, 1},
      {"InBox", 0, DATATYPES_INFAX, 2},
      {"Sent", 0, DATATYPES_ALL, 1},
      {"Nowhere", 0, DATATYPES_ALL, 0},
      {nullptr, 0, DATATYPES_ALL, 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(table->GETCOUNT(c.folder, LOGINDEX_DATETIME, c.flags, c.type), c.expected)
        << (c.folder ? c.folder : "null") << " " << c.flags << " " << c.type;
  // The form that takes only a key ignores folders: two InBox records and one in Sent make 3.
  EXPECT_EQ(table->GETCOUNT("s1"), 3) << "across folders";
  EXPECT_EQ(table->GETCOUNT("s2"), 1);
  EXPECT_EQ(table->GETCOUNT("s3"), 0);
  table->CLOSE();
  EXPECT_EQ(table->GETCOUNT("s1"), 0) << "closed";
  // This call takes the path and works while the fixture's table is closed. A path inside a folder
  // that does not exist counts as 0 records.
  EXPECT_EQ(GETLOGRECORDCOUNT(path.c_str(), "InBox", LOGCOUNT_UNREAD, DATATYPES_INFAX), 1);
  EXPECT_EQ(GETLOGRECORDCOUNT((path + ".missing/x").c_str(), "InBox", LOGCOUNT_UNREAD, DATATYPES_INFAX), 0);
}

// Quotes, semicolons and comment marks in a folder name or key must be stored and matched as plain
// text, so the values must never become part of the statement itself.
TEST_F(LogOrders, ValuesThatLookLikeSqlAreOnlyText) {
  Add({"O'Box\"; DELETE FROM log; --", "n"});
  Add({"OutBox", "m", 0, 0, "' OR 1=1 --"});
  EXPECT_EQ(Read("O'Box\"; DELETE FROM log; --", LOGINDEX_NAME), Names{"n"});
  // If the key were read as a condition, both records would match and the count would be 2.
  EXPECT_EQ(table->GETCOUNT("' OR 1=1 --"), 1);
  EXPECT_EQ(table->GETCOUNT("OutBox", LOGINDEX_NAME, 0, DATATYPES_ALL), 1);
}

class SendTable : public ::testing::Test {
 protected:
  void SetUp() override { path = testenv::MakeTempDir(std::string("send-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/send.db"; }
  // The whole frame is filled with a pattern before the fields are set, so that a byte lost on the
  // way to the table and back shows in the memcmp below.
  SENDRECORDFRAME Make(const char* key, const char* name) {
    SENDRECORDFRAME s;
    for (size_t i = 0; i < sizeof s.bytes; ++i) s.bytes[i] = uint8_t(i * 3 + 1);
    s.SetKey(key);
    s.SetName(name);
    s.SetNumber("555 0100");
    return s;
  }
  std::string path;
};

TEST_F(SendTable, FindsUpdatesAndRefusesByKey) {
  SENDDBF table(path.c_str(), 3);
  ASSERT_EQ(table.OPEN(), 1);
  SENDRECORDFRAME a = Make("K1", "first"), b = Make("K2", "second");
  ASSERT_EQ(table.CREATERECORD(&a), 1);
  ASSERT_EQ(table.CREATERECORD(&b), 1);
  // A second record with a key already held is refused, and so is one with an empty key.
  SENDRECORDFRAME dup = Make("K1", "again"), none = Make("", "nokey");
  EXPECT_EQ(table.CREATERECORD(&dup), 0) << "a key names one record";
  EXPECT_EQ(table.CREATERECORD(&none), 0);

  // The callers look up with the key set in a zeroed frame.
  SENDRECORDFRAME got;
  got.Clear();
  got.SetKey("K2");
  ASSERT_EQ(table.GETRECORD(&got), 1);
  EXPECT_EQ(std::memcmp(got.bytes, b.bytes, sizeof got.bytes), 0) << "the whole frame";
  got.Clear();
  got.SetKey("K1");
  ASSERT_EQ(table.GETRECORDFROMOFFSET(&got, 0), 1);
  EXPECT_EQ(got.Name(), "first");
  // The offset counts among records with the frame's key; as a key names one record, offset 1
  // never finds any.
  EXPECT_EQ(table.GETRECORDFROMOFFSET(&got, 1), 0);

  // The update finds its record by the key in the frame, so the name can change while the key
  // stays.
  got.SetName("renamed");
  ASSERT_EQ(table.UPDATERECORD(&got), 1);
  SENDRECORDFRAME again;
  again.Clear();
  again.SetKey("K1");
  ASSERT_EQ(table.GETRECORD(&again), 1);
  EXPECT_EQ(again.Name(), "renamed");

  ASSERT_EQ(table.DELETERECORD(&again), 1);
  again.Clear();
  again.SetKey("K1");
  EXPECT_EQ(table.GETRECORD(&again), 0);
}

TEST_F(SendTable, AKeyNotHeldLeavesTheFrameAlone) {
  SENDDBF table(path.c_str(), 3);
  ASSERT_EQ(table.OPEN(), 1);
  SENDRECORDFRAME a = Make("K1", "first");
  ASSERT_EQ(table.CREATERECORD(&a), 1);
  // "k1" is tried because keys are matched with their case: it is not "K1".
  for (const char* key : {"K9", "", "k1"}) {
    SENDRECORDFRAME got;
    got.Clear();
    got.SetKey(key);
    // The copy shows that a failed read writes nothing to the frame, so a caller keeps what it had
    // there.
    const SENDRECORDFRAME before = got;
    EXPECT_EQ(table.GETRECORD(&got), 0) << key;
    EXPECT_EQ(std::memcmp(got.bytes, before.bytes, sizeof got.bytes), 0) << key;
    EXPECT_EQ(table.UPDATERECORD(&got), 0) << key;
  }
}

TEST_F(SendTable, ReadOnlyTableReadsButDoesNotWrite) {
  {
    // The writer lives in a block of its own, so it is gone before the reader opens the file.
    SENDDBF writer(path.c_str(), 3);
    ASSERT_EQ(writer.OPEN(), 1);
    SENDRECORDFRAME a = Make("K1", "first");
    ASSERT_EQ(writer.CREATERECORD(&a), 1);
  }
  SENDDBF reader(path.c_str(), 1);
  ASSERT_EQ(reader.OPEN(), 1);
  SENDRECORDFRAME got;
  got.Clear();
  got.SetKey("K1");
  ASSERT_EQ(reader.GETRECORD(&got), 1);
  got.SetName("changed");
  // In mode 1 the record can be read, but update and create both answer 0.
  EXPECT_EQ(reader.UPDATERECORD(&got), 0);
  SENDRECORDFRAME b = Make("K2", "x");
  EXPECT_EQ(reader.CREATERECORD(&b), 0);
}

}  // namespace
