// The job ends that once went wrong: a stray end event, a failed receive
// without pages, a retry of a fax that was to go at once, and a record that
// cannot be written at the end of a job.
#include <filesystem>

#include "kxcmmn1.h"
#include "line_fixture.h"
#include "testenv.h"

namespace fs = std::filesystem;

namespace {

TEST_F(LineTest, AnEndEventWithoutItsJobFilesNothing) {
  MakeLine();
  line->OnReceiveFaxEvent(29, 0);
  line->OnSendFaxEvent(29, 0);
  EXPECT_EQ(Count("InBox"), 0);
  EXPECT_EQ(Count("Sent"), 0);

  // A send job's end is not a receive's, and a job ends once.
  const int32_t n = Add({});
  ASSERT_TRUE(Due());
  ASSERT_EQ(line->StartSendJob(), LINE_OK);
  line->OnReceiveFaxEvent(29, 0);
  EXPECT_EQ(Count("InBox"), 0);
  EXPECT_EQ(line->busy, 1);
  line->OnSendFaxEvent(29, 0);
  EXPECT_EQ(Get(n).Folder(), "Sent");
  line->OnSendFaxEvent(29, 0);
  EXPECT_EQ(Count("Sent"), 1);
}

TEST_F(LineTest, AFailedReceiveWithoutPagesIsNoNewFax) {
  MakeLine();
  ASSERT_EQ(line->StartReceiveJob(5), LINE_OK);
  line->OnReceiveFaxEvent(34, 6006);
  line->OnReceiveFaxEvent(29, 0);
  EXPECT_EQ(Count("InBox"), 1) << "the call is still logged";
  EXPECT_EQ(Text(0, 1033), "No new faxes");

  // One with pages is, even when the call ended badly.
  ASSERT_EQ(line->StartReceiveJob(5), LINE_OK);
  line->jobRecord.SetAmount(2);
  line->OnReceiveFaxEvent(34, 6001);
  line->OnReceiveFaxEvent(29, 0);
  EXPECT_EQ(Text(0, 1033), "1 New fax");
}

TEST_F(LineTest, AFailedSendNowFaxWaitsForItsRetryBehindOverdueFaxes) {
  MakeLine();
  const int32_t now = Add({});
  Rec queued;
  queued.name = "Queued";
  queued.schedule = 2;
  const int32_t overdue = Add(queued);  // stamped now: due
  ASSERT_TRUE(Due());
  ASSERT_EQ(line->StartSendJob(), LINE_OK);
  ASSERT_EQ(line->jobRecord.RecordNumber(), now);
  line->OnSendFaxEvent(34, 6002);
  line->OnSendFaxEvent(29, 0);
  const LOGRECORDFRAME retried = Get(now);
  EXPECT_EQ(retried.Folder(), "OutBox");
  EXPECT_EQ(retried.Schedule(), 2) << "queued for its retry time";
  EXPECT_GT(GETDATETIMEFROMLOGRECORD(&retried), long(PelquinTime()));
  // The overdue fax goes first.
  ASSERT_TRUE(Due());
  LOGRECORDFRAME due;
  scheduler->CopyDueRecord(&due);
  EXPECT_EQ(due.RecordNumber(), overdue);
}

TEST_F(LineTest, ASentFaxWhoseRecordCannotBeWrittenIsNotSentAgain) {
  MakeLine();
  const int32_t n = Add({});
  ASSERT_TRUE(Due());
  ASSERT_EQ(line->StartSendJob(), LINE_OK);
  // The table goes away while the fax is sent: its folder stands in its place.
  const std::string kept = logPath + ".kept";
  fs::rename(logPath, kept);
  fs::create_directory(logPath);
  line->OnSendFaxEvent(29, 0);
  fs::remove(logPath);
  fs::rename(kept, logPath);

  EXPECT_EQ(line->busy, 0);
  CQSETUPPROFILE p;
  char text[80];
  EXPECT_STREQ(p.GETPROFILE((ESETUPSHORTSTRITEMS)77, text, sizeof text), "Fax record could not be written");
  EXPECT_EQ(Text(0, 1032), "Fax record could not be written");
  // The table still holds it as due, but this program does not take it again.
  EXPECT_EQ(Get(n).Folder(), "OutBox");
  EXPECT_FALSE(Due());
}

}  // namespace
