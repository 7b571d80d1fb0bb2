// The OutBox scheduler and the log-record writers.
#include "outbox.h"

#include <gtest/gtest.h>

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "logtables.h"
#include "logwindow.h"
#include "testenv.h"

namespace {

constexpr long kNow = 1798000000;  // December 2026
constexpr long kDay = 86400;

// A test names the leading fields it cares about, in this order, and the rest take these defaults:
// a fax queued in the OutBox with no date, no flags and no keys.
struct Rec {
  const char* name;
  int schedule = 2;
  long stamp = 0;  // 0: no date
  uint16_t flags = 0;
  const char* sendKey = "";
  const char* folder = "OutBox";
  const char* sharedKey = "";
};

class OutBox : public ::testing::Test {
 protected:
  void SetUp() override {
    PelquinEnsureFolders();
    char path[MAX_PATH];
    ASSERT_NE(MAKEDBFPATH(2, path), nullptr);
    logPath = path;
    ASSERT_NE(MAKEDBFPATH(3, path), nullptr);
    sendPath = path;
    // Both tables are deleted so that a test starts with none of the records of the one before.
    // DueAtTheSecond also calls SetUp itself to get empty tables and a reset clock for each case.
    for (const auto& p : {logPath, sendPath}) logtables::Remove(p);
    PelquinSetTime(kNow);
  }

  int32_t Add(const Rec& r) {
    LOGDBF table(logPath.c_str(), 3);
    EXPECT_EQ(table.OPEN(), 1);
    LOGRECORDFRAME f;
    f.Clear();
    // The number -1 marks the record as new. CREATERECORD writes the number it was given into the
    // frame, and that is what this method returns.
    f.SetRecordNumber(-1);
    f.SetFolder(r.folder);
    f.SetName(r.name);
    f.SetSchedule(uint16_t(r.schedule));
    f.SetFlags(r.flags);
    f.SetSendKey(r.sendKey);
    f.SetSharedKey(r.sharedKey);
    // With a stamp of 0 the date and time fields stay cleared, which the scheduler reads as a
    // record without a stamp.
    if (r.stamp) {
      FORMATDATEFORLOGRECORD(&f, r.stamp);
      FORMATTIMEFORLOGRECORD(&f, r.stamp);
    }
    EXPECT_EQ(table.CREATERECORD(&f), 1);
    return f.RecordNumber();
  }
  SENDRECORDFRAME AddSend(const char* key, const char* name) {
    SENDDBF table(sendPath.c_str(), 3);
    EXPECT_EQ(table.OPEN(), 1);
    SENDRECORDFRAME s;
    // Filling the whole record with a running pattern (1, 2, 3 and on, wrapping after 255) makes a
    // partial or shifted copy show up when a test compares all the bytes.
    for (size_t i = 0; i < sizeof s.bytes; ++i) s.bytes[i] = uint8_t(i + 1);
    s.SetKey(key);
    s.SetName(name);
    EXPECT_EQ(table.CREATERECORD(&s), 1);
    return s;
  }
  LOGRECORDFRAME Get(int32_t number) { return logtables::Get(logPath, number); }
  std::string DueName(COutBoxScheduler& s) {
    LOGRECORDFRAME r;
    s.CopyDueRecord(&r);
    return r.Name();
  }

  std::string logPath, sendPath;
};

TEST_F(OutBox, EmptyOutBoxHasNothingDue) {
  // This record is a day overdue, so its folder is the one thing that keeps it from being started.
  Add({"inbox fax", 1, kNow - kDay, 0, "", "InBox"});
  COutBoxScheduler s;
  EXPECT_EQ(s.CheckOutBox(), 0);
}

TEST_F(OutBox, HeldFirstRecordIsPassedOverForTheDueSecond) {
  Add({"held", LOGSCHED_HOLD, kNow - 2 * kDay});
  Add({"due", 2, kNow - kDay, 0, "S1"});
  const SENDRECORDFRAME send = AddSend("S1", "due send");
  COutBoxScheduler s;
  // CheckOutBox answers 2 when a fax is due and 0 when nothing is. On 2 it keeps copies of the log
  // record and its send record, which the two Copy methods hand out.
  ASSERT_EQ(s.CheckOutBox(), 2);
  EXPECT_EQ(DueName(s), "due");
  SENDRECORDFRAME got;
  s.CopyDueSendRecord(&got);
  EXPECT_EQ(std::memcmp(got.bytes, send.bytes, sizeof got.bytes), 0) << "the whole send record";
}

TEST_F(OutBox, OverdueFaxDoesNotWaitBehindOneDueLater) {
  // The first record in the table is not due for a day. A search that stopped at the first queued
  // record would answer 0 here.
  Add({"tomorrow", 2, kNow + kDay});
  Add({"overdue", 2, kNow - kDay});
  COutBoxScheduler s;
  ASSERT_EQ(s.CheckOutBox(), 2);
  EXPECT_EQ(DueName(s), "overdue");
}

TEST_F(OutBox, ImmediateFaxesComeFirst) {
  Add({"queued", 2, kNow - 3 * kDay});
  // The immediate fax has the later stamp and the later place in the table, so neither age nor
  // position can explain why it is chosen.
  Add({"now", LOGSCHED_IMMEDIATE, kNow});
  COutBoxScheduler s;
  ASSERT_EQ(s.CheckOutBox(), 2);
  EXPECT_EQ(DueName(s), "now");
}

TEST_F(OutBox, DueAtTheSecond) {
  struct {
    long offset;
    int expected;
  } cases[] = {{0, 2}, {-1, 2}, {1, 0}, {kDay, 0}};
  // The stamp itself counts as due: offset 0 gives 2, and offset 1 gives 0 until the clock reaches
  // kNow + 1. For offset -1 both checks answer 2, which shows that checking alone doesn't take the
  // fax out of the queue.
  for (auto& c : cases) {
    SetUp();
    Add({"fax", 2, kNow + c.offset});
    COutBoxScheduler s;
    EXPECT_EQ(s.CheckOutBox(), c.expected) << "stamp now " << (c.offset >= 0 ? "+" : "") << c.offset;
    // Time moves on to the stamp: then it is due.
    PelquinSetTime(kNow + c.offset);
    EXPECT_EQ(s.CheckOutBox(), 2) << c.offset;
  }
}

TEST_F(OutBox, SkippedAndFinishedRecordsAreNeverStarted) {
  // The skip flag outranks both an overdue stamp and the immediate schedule. Moving the clock on a
  // year below shows that these records are passed over for good and not just delayed.
  Add({"skipped overdue", 2, kNow - kDay, LOGFLAG_SKIP});
  Add({"skipped immediate", LOGSCHED_IMMEDIATE, kNow - kDay, LOGFLAG_SKIP | LOGFLAG_FAILED});
  Add({"finished", LOGSCHED_NONE, kNow - kDay});
  COutBoxScheduler s;
  EXPECT_EQ(s.CheckOutBox(), 0);
  PelquinSetTime(kNow + 365 * kDay);
  EXPECT_EQ(s.CheckOutBox(), 0);
  Add({"normal", 2, kNow});
  ASSERT_EQ(s.CheckOutBox(), 2);
  EXPECT_EQ(DueName(s), "normal");
}

TEST_F(OutBox, SendKeyThatIsNotFoundFailsTheRecordAndLeavesIt) {
  Add({"earlier", 2, kNow - 5 * kDay, 0, "S0"});
  AddSend("S0", "earlier send");
  COutBoxScheduler s;
  // This first check leaves "earlier" as the scheduler's due record. Its schedule is then cleared
  // in the table, so a later check can't find it again, while the scheduler's own copy remains.
  ASSERT_EQ(s.CheckOutBox(), 2);
  {
    // The earlier job was taken out of the OutBox by its sender.
    LOGDBF t(logPath.c_str(), 3);
    ASSERT_EQ(t.OPEN(), 1);
    LOGRECORDFRAME r;
    s.CopyDueRecord(&r);
    r.SetSchedule(LOGSCHED_NONE);
    ASSERT_EQ(t.UPDATERECORD(&r), 1);
  }
  // The key is missing although the send table exists and holds another record, so it is the
  // lookup that fails and not the opening of the table.
  const int32_t lost = Add({"lost", 2, kNow - kDay, 0, "MISSING"});
  AddSend("OTHER", "not it");
  EXPECT_EQ(s.CheckOutBox(), 0) << "not started with an empty send record";
  const LOGRECORDFRAME after = Get(lost);
  EXPECT_TRUE(after.Flags() & LOGFLAG_FAILED);
  EXPECT_EQ(after.Schedule(), LOGSCHED_HOLD) << "left for the user";
  EXPECT_EQ(DueName(s), "earlier") << "the last due record stays";
  EXPECT_EQ(s.CheckOutBox(), 0) << "and it is not found again";

  // A job queued behind it still goes.
  Add({"next", 2, kNow, 0, "S2"});
  AddSend("S2", "next send");
  ASSERT_EQ(s.CheckOutBox(), 2);
  EXPECT_EQ(DueName(s), "next");
}

TEST_F(OutBox, FaxWithoutSendKeyGoesWithAZeroedSendRecord) {
  Add({"plain", 2, kNow});
  COutBoxScheduler s;
  ASSERT_EQ(s.CheckOutBox(), 2);
  SENDRECORDFRAME got;
  // The buffer starts out non-zero, so the zeros found afterwards must have been written by the
  // copy.
  std::memset(got.bytes, 0xAA, sizeof got.bytes);
  s.CopyDueSendRecord(&got);
  for (uint8_t b : got.bytes) ASSERT_EQ(b, 0);
}

TEST_F(OutBox, DamagedStampDoesNotStartAFaxEarlyOrBlockTheQueue) {
  // A date that reads as none counts as no stamp, never as a wrong one.
  const int32_t n = Add({"damaged", 2, kNow + kDay});
  {
    LOGDBF t(logPath.c_str(), 3);
    ASSERT_EQ(t.OPEN(), 1);
    LOGRECORDFRAME r = Get(n);
    // The date begins at byte 56 and its second byte is the month. Before the change the fax was
    // due tomorrow; with month 13 the whole stamp reads as 0, and a queued fax without a stamp is
    // due at once.
    r.bytes[56 + 1] = 13;  // month 13
    ASSERT_EQ(t.UPDATERECORD(&r), 1);
  }
  COutBoxScheduler s;
  const LOGRECORDFRAME stored = Get(n);
  EXPECT_EQ(s.GetRecordTime(&stored), 0);
  ASSERT_EQ(s.CheckOutBox(), 2);
  EXPECT_EQ(DueName(s), "damaged");
}

// The table files cannot be made: no table opens.
class OutBoxNoTables : public OutBox {
 protected:
  void SetUp() override {
    OutBox::SetUp();
    CQSETUPPROFILE profile;
    // This points the folder of the tables at a path that doesn't exist. It has to come after the
    // base SetUp, which still needs the usual folder to build its paths.
    ASSERT_EQ(profile.SETPROFILE(static_cast<ESETUPLONGSTRITEMS>(2), (testenv::Root() + "/no/such/folder").c_str()), 1);
  }
};

TEST_F(OutBoxNoTables, ChecksAnswer99AndWritersReportFailure) {
  COutBoxScheduler s;
  // The answer 99 keeps "the tables could not be opened" apart from 0, "nothing is due".
  EXPECT_EQ(s.CheckOutBox(), 99);
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(-1);
  r.SetName("x");
  const LOGRECORDFRAME before = r;
  EXPECT_FALSE(s.CreateRecord(&r));
  // A create that fails must leave the caller's record as it was, with number -1 included, so that
  // it can be tried again as a new record.
  EXPECT_EQ(std::memcmp(r.bytes, before.bytes, sizeof r.bytes), 0);
  r.SetRecordNumber(1);
  EXPECT_FALSE(s.UpdateRecord(&r));
  EXPECT_FALSE(s.Reschedule(&r));
  EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&r), 0) << "the record keeps its stamp";
  r.SetSharedKey("K");
  EXPECT_EQ(s.FindPendingForward(&r), 0);
  EXPECT_FALSE(s.UpdateRecord(nullptr));
}

TEST_F(OutBox, WritersStoreAndReportWithoutALogManager) {
  COutBoxScheduler s;
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(-1);
  r.SetFolder("Sent");
  r.SetName("written");
  ASSERT_TRUE(s.CreateRecord(&r));
  ASSERT_GT(r.RecordNumber(), 0);
  EXPECT_EQ(Get(r.RecordNumber()).Name(), "written");
  r.SetName("updated");
  ASSERT_TRUE(s.UpdateRecord(&r));
  EXPECT_EQ(Get(r.RecordNumber()).Name(), "updated");

  LOGRECORDFRAME missing = r;
  // No record has this number. The table opens normally, so the false result comes from the update
  // itself.
  missing.SetRecordNumber(r.RecordNumber() + 100);
  missing.SetName("nowhere");
  EXPECT_FALSE(s.UpdateRecord(&missing)) << "a write that did not happen is not reported done";
}

// The log manager's window is looked up at every write: one that started
// after the scheduler is told, and one that ended is not written to.
TEST_F(OutBox, WritersTellTheLogManagerRunningAtTheTime) {
  COutBoxScheduler s;
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(-1);
  r.SetFolder("OutBox");
  ASSERT_TRUE(s.CreateRecord(&r));
  {
    LogWindow first(2);
    // Reading "ready" first makes sure the log manager's window exists before the scheduler looks
    // for it. The constructor's number matches the refreshes read afterwards: two here, one for
    // the second window.
    ASSERT_EQ(first.Line(), "ready");
    ASSERT_TRUE(s.UpdateRecord(&r));
    EXPECT_EQ(first.Line(), "refresh 4");
    LOGRECORDFRAME more;
    more.Clear();
    more.SetFolder("Sent");
    ASSERT_TRUE(s.CreateRecord(&more));
    // The refresh number follows the record's folder: 4 for the OutBox record, 3 for the one in
    // Sent.
    EXPECT_EQ(first.Line(), "refresh 3");
    EXPECT_EQ(first.Wait(), 0);
  }
  ASSERT_TRUE(s.UpdateRecord(&r)) << "no log manager now: still written";
  {
    LogWindow second(1);
    ASSERT_EQ(second.Line(), "ready");
    r.SetName("seen by the second");
    ASSERT_TRUE(s.UpdateRecord(&r));
    EXPECT_EQ(second.Line(), "refresh 4");
    EXPECT_EQ(second.Wait(), 0);
  }
  EXPECT_EQ(Get(r.RecordNumber()).Name(), "seen by the second");
}

TEST_F(OutBox, RescheduleStampsNowPlusTheRetryInterval) {
  CQSETUPPROFILE profile;
  ASSERT_EQ(profile.SETPROFILE(ENUM_RETRYINTERVAL, 600UL), 1);
  const int32_t n = Add({"retry", 2, kNow - kDay});
  COutBoxScheduler s;
  LOGRECORDFRAME r = Get(n);
  ASSERT_TRUE(s.Reschedule(&r));
  // The new stamp counts from the present time and not from the old stamp: kNow + 600, not kNow -
  // 86400 + 600. Both the caller's record and the stored one must carry it.
  EXPECT_EQ(s.GetRecordTime(&r), kNow + 600);
  const LOGRECORDFRAME stored = Get(n);
  EXPECT_EQ(GETDATETIMEFROMLOGRECORD(&stored), kNow + 600);
  EXPECT_EQ(s.CheckOutBox(), 0) << "not due until the interval has passed";
  PelquinSetTime(kNow + 600);
  EXPECT_EQ(s.CheckOutBox(), 2);

  LOGRECORDFRAME gone = r;
  // No record has this number, so the write fails. The new stamp must then be undone in the
  // caller's record, or it would show a time that the table doesn't hold.
  gone.SetRecordNumber(n + 50);
  const long before = s.GetRecordTime(&gone);
  EXPECT_FALSE(s.Reschedule(&gone));
  EXPECT_EQ(s.GetRecordTime(&gone), before) << "a failed write keeps the record's state";
  EXPECT_FALSE(s.Reschedule(nullptr));
}

TEST_F(OutBox, PendingForwardIsTheOutBoxRecordWithTheKey) {
  // This record has the wanted key but the wrong folder, and the next one the right folder but the
  // wrong key. Both have to match.
  Add({"in inbox", 2, 0, 0, "", "InBox", "1700000000"});
  Add({"other key", 2, 0, 0, "", "OutBox", "1699999999"});
  const int32_t want = Add({"pending", 2, 0, 0, "", "OutBox", "1700000000"});
  COutBoxScheduler s;
  LOGRECORDFRAME r;
  r.Clear();
  r.SetSharedKey("1700000000");
  // The record passed in serves both ways: its shared key says what to look for, and on success
  // the whole record is replaced by the one found. Without a match it is left as it was.
  ASSERT_EQ(s.FindPendingForward(&r), 1);
  EXPECT_EQ(r.RecordNumber(), want);
  EXPECT_EQ(r.Name(), "pending");

  for (const char* key : {"1700000001", ""}) {
    LOGRECORDFRAME none;
    none.Clear();
    none.SetSharedKey(key);
    EXPECT_EQ(s.FindPendingForward(&none), 0) << "key '" << key << "'";
    EXPECT_EQ(none.Name(), "");
  }
  EXPECT_EQ(s.FindPendingForward(nullptr), 0);
}

}  // namespace
