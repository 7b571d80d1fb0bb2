// Fax jobs on the line: the start of send and receive jobs against the fax
// engine, the blocks it is given, the engine's events on the panes and the
// end of each job in the log table.
#include <cstring>
#include <filesystem>

#include "kxcmmn1.h"
#include "line_fixture.h"
#include "logtables.h"
#include "modemcall.h"
#include "pqmessages.h"
#include "testenv.h"
#include "winpump.h"

namespace {

// Fills a zeroed connect report. The speed is the engine's code, not a rate: code 5 ends up as
// 14400 in the record. The bytes must go through Block() first, since event 12 takes a global
// handle in lParam.
std::vector<uint8_t> Report(const char* station, int resolution, int speed) {
  std::vector<uint8_t> r(kConnectReportSize, 0);
  le::SetText(r.data(), lineblk::ReportStationAt, lineblk::ReportStationSize, station);
  le::Put16(r.data(), lineblk::ReportResolutionAt, uint16_t(resolution));
  le::Put16(r.data(), lineblk::ReportSpeedAt, uint16_t(speed));
  return r;
}

// Fills a zeroed status block, which event 26 reads for its path and event 32 for its pages. With
// a page count, page 2 of 3 shows as "2 of 3"; a receive passes 0 pages and shows just "2".
std::vector<uint8_t> Status(const char* path, int page, int pages, uint32_t total = 0, uint32_t done = 0) {
  std::vector<uint8_t> s(kFaxStatusSize, 0);
  le::Put32(s.data(), lineblk::StatTotalAt, total);
  le::Put32(s.data(), lineblk::StatDoneAt, done);
  le::SetText(s.data(), lineblk::StatPathAt, lineblk::StatPathSize, path);
  le::Put16(s.data(), lineblk::StatPagesAt, uint16_t(pages));
  le::Put16(s.data(), lineblk::StatPageAt, uint16_t(page));
  return s;
}

TEST_F(LineTest, NoFaxClassRefusesEveryJobWithoutTheEngine) {
  // Written before MakeLine, so that the controller finds it during set-up.
  SetNum(164, 0);
  MakeLine();
  Add({});
  // The record is due, so the refusal below cannot come from an empty OutBox.
  ASSERT_TRUE(Due());
  EXPECT_EQ(line->faxEnabled, 0);
  EXPECT_EQ(line->StartSendJob(), LINE_NOFAX);
  EXPECT_EQ(line->StartReceiveJob(5), LINE_NOFAX);
  // The refusal comes before the first question to the engine: not even request 9 is sent.
  EXPECT_TRUE(engine->got.empty());
  EXPECT_EQ(le::Get16(line->SetupBlock(), lineblk::SetupFaxClassAt), 0);
}

TEST_F(LineTest, SetUpGivesEveryPaneItsIdleState) {
  // This text comes back unchanged in control 1030 of the first pane.
  SetShort(75, "12/20/2026  10:00:00");
  MakeLine();
  EXPECT_EQ(Text(1, 1017), "Idle...");
  EXPECT_FALSE(Enabled(1, 1033));
  EXPECT_EQ(Text(2, 1017), "Idle...");
  EXPECT_EQ(Text(3, 1017), "Host not loaded");
  EXPECT_EQ(Text(4, 1017), "Idle");
  EXPECT_EQ(Text(5, 1017), "Idle");
  EXPECT_EQ(Text(0, 1017), "Idle");
  EXPECT_EQ(Text(0, 1030), "12/20/2026  10:00:00");
  EXPECT_EQ(Text(0, 1033), "No new faxes");
  EXPECT_EQ(line->transferPane, panes[4]);
}

TEST_F(LineTest, BusyEngineLeavesTheRecordForTheNextCheck) {
  MakeLine();
  const int32_t n = Add({});
  ASSERT_TRUE(Due());
  // Request 9 asks whether the engine is free; a nonzero answer means busy. The job stops there,
  // before the record is touched: no attempt is counted and the fax stays due. A refusal of
  // request 5 is different and does cost an attempt.
  engine->answers[9] = 1;
  EXPECT_EQ(line->StartSendJob(), LINE_BUSY);
  EXPECT_EQ(line->busy, 0);
  EXPECT_EQ(engine->Codes(), std::vector<WPARAM>{9});
  EXPECT_EQ(Get(n).Attempts(), 0);
  EXPECT_TRUE(Due());
}

TEST_F(LineTest, SendJobGivesTheEngineItsBlocksAndEndsInSent) {
  // Items 170 and 171 are the send speeds and reach the engine as codes: 14400 as 5, 9600 as 3.
  // Item 172 belongs to receiving; were it taken here, its 4800 would appear as code 1.
  SetNum(170, 14400);
  SetNum(171, 9600);
  SetNum(172, 4800);
  SetShort(147, "Software");
  MakeLine();
  Rec rec;
  rec.resolution = 1;
  rec.channel = 2;
  rec.documents = {"first page\n", "second\n", "third\n"};
  const int32_t n = Add(rec);
  ASSERT_TRUE(Due());
  ASSERT_EQ(line->StartSendJob(), LINE_OK);
  EXPECT_EQ(line->busy, 1);
  // The order is fixed: ask whether the engine is free, hand it the set-up block, then the job
  // block.
  EXPECT_EQ(engine->Codes(), (std::vector<WPARAM>{9, 4, 5}));

  const auto* setup = engine->Find(4);
  ASSERT_NE(setup, nullptr);
  ASSERT_EQ(setup->block.size(), kSetupBlockSize);
  // The block has 16 bits for the window, so the expected handle is cut to its low 16 bits as
  // well.
  EXPECT_EQ(le::Get16(setup->block.data(), lineblk::SetupWindowAt), uint16_t(uintptr_t(line->GetLineWindow())));
  EXPECT_EQ(le::Get16(setup->block.data(), lineblk::SetupFaxClassAt), 1);
  EXPECT_EQ(le::Get16(setup->block.data(), lineblk::SetupFlowAt), 2);
  EXPECT_EQ(le::Get16(setup->block.data(), lineblk::SetupSpeed1At), 5);
  EXPECT_EQ(le::Get16(setup->block.data(), lineblk::SetupSpeed2At), 3);

  const auto* job = engine->Find(5);
  ASSERT_NE(job, nullptr);
  ASSERT_EQ(job->block.size(), kJobBlockSize);
  EXPECT_EQ(le::GetText(job->block.data(), lineblk::JobNumberAt, lineblk::JobNumberSize), "5551234");
  EXPECT_EQ(le::Get16(job->block.data(), lineblk::JobResolutionAt), 1);
  EXPECT_EQ(le::Get16(job->block.data(), lineblk::JobChannelAt), 2);
  // The cover page first, then the documents in their order.
  ASSERT_EQ(job->list.size(), 4u);
  // Three documents and the cover page make four entries. The engine gets them as file paths, so
  // each file must exist by the time the job is handed over.
  EXPECT_NE(job->list[0].find("COVER0.PQX"), std::string::npos) << job->list[0];
  for (const auto& entry : job->list) EXPECT_TRUE(std::filesystem::exists(entry)) << entry;
  // The handle is kept here because the end of the job clears the field in the block, and the
  // window itself must be checked after that.
  const HWND list = HWND(uintptr_t(le::Get16(line->JobBlock(), lineblk::JobListBoxAt)));
  EXPECT_TRUE(IsWindow(list));

  // Read from the table while the job still runs: the attempt is counted and the record marked in
  // progress at the start, not at the end.
  LOGRECORDFRAME stored = Get(n);
  EXPECT_EQ(stored.Attempts(), 1);
  EXPECT_EQ(stored.Flags() & LOGFLAG_INPROGRESS, LOGFLAG_INPROGRESS);
  EXPECT_EQ(Text(1, 1017), "Idle...");

  line->OnSendFaxEvent(3, 0);
  EXPECT_EQ(Text(1, 1018), "Alice");
  EXPECT_EQ(Text(1, 1008), "5551234");
  EXPECT_TRUE(Enabled(1, 1033));
  // The report's station and speed also go into the job record, and are stored with it when the
  // job ends.
  line->OnSendFaxEvent(12, LPARAM(Block(Report("REMOTE-1", 1, 5))));
  EXPECT_EQ(Text(1, 1019), "REMOTE-1");
  EXPECT_EQ(Text(1, 1034), "High");
  // A path that names the cover page file is shown as "Cover Page"; for any other document the
  // pane shows the file name without its folder.
  line->OnSendFaxEvent(26, LPARAM(Block(Status((testenv::Root() + "/db/COVER0.PQX").c_str(), 1, 3))));
  EXPECT_EQ(Text(1, 1035), "Cover Page");
  line->OnSendFaxEvent(26, LPARAM(Block(Status("/some/where/DOC17.PQX", 2, 3))));
  EXPECT_EQ(Text(1, 1035), "DOC17.PQX");
  line->OnSendFaxEvent(32, LPARAM(Block(Status("", 2, 3))));
  EXPECT_EQ(Text(1, 1021), "2 of 3");
  // Event 29 ends the job. No failure was reported before it, so the result is still 0 and the fax
  // is filed as sent.
  line->OnSendFaxEvent(29, 0);

  EXPECT_EQ(line->busy, 0);
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(le::Get16(line->JobBlock(), lineblk::JobListBoxAt), 0);
  stored = Get(n);
  EXPECT_EQ(stored.Folder(), "Sent");
  // The mask covers all three state flags, so this also proves that the in-progress mark is gone
  // and no failure mark is set.
  EXPECT_EQ(stored.Flags() & (LOGFLAG_INPROGRESS | LOGFLAG_FAILED | LOGFLAG_SENT), LOGFLAG_SENT);
  EXPECT_EQ(stored.Schedule(), LOGSCHED_NONE);
  EXPECT_EQ(stored.Station(), "REMOTE-1");
  EXPECT_EQ(stored.ConnectionRate(), 14400);
  EXPECT_EQ(Text(1, 1017), "Fax complete");
  EXPECT_EQ(Text(0, 1018), "Alice");
}

TEST_F(LineTest, ConnectionSpeedShownAgreesWithTheStoredRate) {
  MakeLine();
  // Codes 0 to 6 have their own rates. A code beyond them, such as 7 or 40, falls back to 9600,
  // both in the pane and in the record.
  struct Case {
    int code;
    const char* shown;
    int32_t rate;
  } cases[] = {{0, "2400", 2400},   {1, "4800", 4800},   {2, "7200", 7200},   {3, "9600", 9600},
               {4, "12000", 12000}, {5, "14400", 14400}, {6, "28800", 28800}, {7, "9600", 9600},
               {40, "9600", 9600}};
  for (const auto& c : cases) {
    // No job is started: the report event alone updates the pane and the job record. Both
    // directions write to the same jobRecord, so the rate is checked after each.
    line->OnSendFaxEvent(12, LPARAM(Block(Report("X", 0, c.code))));
    EXPECT_EQ(Text(1, 1030), c.shown) << c.code;
    EXPECT_EQ(line->jobRecord.ConnectionRate(), c.rate) << c.code;
    EXPECT_EQ(Text(1, 1034), "Standard");
    line->OnReceiveFaxEvent(12, LPARAM(Block(Report("Y", 1, c.code))));
    EXPECT_EQ(Text(2, 1030), c.shown) << c.code;
    EXPECT_EQ(line->jobRecord.ConnectionRate(), c.rate) << c.code;
  }
}

TEST_F(LineTest, RefusedJobFreesTheLine) {
  struct Case {
    // Item 12 is the number of attempts allowed, and the refused job counts as one. With 0 before,
    // 1 of 3 is used and the fax stays in the OutBox; with 2 before, the third is used and it
    // moves to "Sent", marked failed.
    uint16_t attemptsBefore;
    unsigned long allowed;
    const char* folder;
  } cases[] = {{0, 3, "OutBox"}, {2, 3, "Sent"}};
  MakeLine();
  // The engine accepts requests 9 and 4 and turns down the job itself, so the list box and the
  // in-progress mark already exist and must be undone.
  engine->answers[5] = 1;
  for (const auto& c : cases) {
    SetNum(12, c.allowed);
    Rec rec;
    rec.attempts = c.attemptsBefore;
    rec.documents = {"text\n"};
    const int32_t n = Add(rec);
    ASSERT_TRUE(Due());
    EXPECT_EQ(line->StartSendJob(), LINE_BUSY);
    EXPECT_EQ(line->busy, 0);
    const auto* job = engine->Find(5);
    ASSERT_NE(job, nullptr);
    // The handle is taken from the copy recorded when the request arrived, not from the line's own
    // block, which the end of a job clears.
    EXPECT_FALSE(IsWindow(HWND(uintptr_t(le::Get16(job->block.data(), lineblk::JobListBoxAt)))));
    const LOGRECORDFRAME stored = Get(n);
    EXPECT_EQ(stored.Folder(), c.folder);
    EXPECT_EQ(stored.Attempts(), c.attemptsBefore + 1);
    EXPECT_EQ(stored.Flags() & (LOGFLAG_INPROGRESS | LOGFLAG_FAILED), LOGFLAG_FAILED);
    // Rescheduled for later, or finished: either way not due again now.
    EXPECT_FALSE(Due());
    // Otherwise Find(5) could return the request of the case before.
    engine->got.clear();
  }
  engine->answers[7] = 1;
  EXPECT_EQ(line->StartReceiveJob(5), LINE_BUSY);
  EXPECT_EQ(line->busy, 0);
  // Type 0 shows that the refused receive left nothing in the job record.
  EXPECT_EQ(line->jobRecord.Type(), 0);
}

TEST_F(LineTest, AttachmentsThatCannotBeConvertedCountAnAttempt) {
  struct Case {
    uint16_t attemptsBefore;
    const char* folder;
  } cases[] = {{0, "OutBox"}, {2, "Sent"}};
  MakeLine();
  for (const auto& c : cases) {
    Rec rec;
    rec.attempts = c.attemptsBefore;
    // The record names a list file that does not exist, so its documents cannot be prepared.
    rec.listFile = false;
    const int32_t n = Add(rec);
    ASSERT_TRUE(Due());
    // The start reports LINE_OK although no fax goes out: the failure is settled in the record,
    // and the line is free again at once. The engine never sees the set-up or job requests 4 and
    // 5.
    EXPECT_EQ(line->StartSendJob(), LINE_OK);
    EXPECT_EQ(line->busy, 0);
    EXPECT_EQ(engine->Codes(), (std::vector<WPARAM>{9, 10}));
    const LOGRECORDFRAME stored = Get(n);
    EXPECT_EQ(stored.Folder(), c.folder);
    // The failed conversion uses up an attempt like a failed call, which is what finally moves the
    // record out of the OutBox: 2 before makes 3, and it is filed under "Sent".
    EXPECT_EQ(stored.Attempts(), c.attemptsBefore + 1);
    EXPECT_NE(stored.Flags() & LOGFLAG_FAILED, 0);
    EXPECT_NE(stored.Result(), 0);
    // The OutBox is not held up by the record.
    EXPECT_FALSE(Due());
    engine->got.clear();
  }
}

TEST_F(LineTest, SendJobEndRetriesUntilTheAttemptsAreUsed) {
  // The attempts already include the one that is ending. Result 5 may be retried, so attempts 1
  // and 2 go back to the OutBox and attempt 3 finishes the fax. Result 1001 is final: the fax
  // leaves the OutBox after its first attempt.
  struct Case {
    int16_t result;
    uint16_t attempts;
    const char* folder;
    uint16_t flags;
  } cases[] = {
      {0, 1, "Sent", LOGFLAG_SENT},
      {5, 1, "OutBox", LOGFLAG_FAILED},
      {5, 2, "OutBox", LOGFLAG_FAILED},
      {5, 3, "Sent", LOGFLAG_FAILED},
      {1001, 1, "Sent", LOGFLAG_FAILED},
  };
  MakeLine();
  for (const auto& c : cases) {
    Rec rec;
    rec.attempts = c.attempts;
    // The successful case starts with the failure mark of an earlier attempt, which the end must
    // remove; the failing cases start without it, so the end must set it.
    rec.flags = LOGFLAG_INPROGRESS | (c.result == 0 ? LOGFLAG_FAILED : 0);
    const int32_t n = Add(rec);
    // Puts the line in the state of a running job without the engine: the stored record as job
    // record, its result and the busy mark. EndJob can then be called directly.
    line->jobRecord = Get(n);
    line->jobRecord.SetResult(c.result);
    line->busy = 1;
    line->EndJob(1);
    const LOGRECORDFRAME stored = Get(n);
    EXPECT_EQ(stored.Folder(), c.folder) << c.result << "/" << c.attempts;
    EXPECT_EQ(stored.Flags() & (LOGFLAG_INPROGRESS | LOGFLAG_FAILED | LOGFLAG_SENT), c.flags);
    EXPECT_EQ(line->busy, 0);
    // The job record is emptied, so a later end event finds no job to file.
    EXPECT_EQ(line->jobRecord.RecordNumber(), 0);
  }
  CQSETUPPROFILE p;
  char text[80];
  // These items hold the last finished job, so they are compared with the last case, result 1001.
  EXPECT_STREQ(p.GETPROFILE((ESETUPSHORTSTRITEMS)77, text, sizeof text), GETERRSTRING(1001));
  EXPECT_STREQ(p.GETPROFILE((ESETUPSHORTSTRITEMS)76, text, sizeof text), "Alice");
}

TEST_F(LineTest, ReceivedFaxIsStoredOnceWithItsNumber) {
  // Receiving takes its speeds from items 172 and 173, not from the send items 170 and 171: 7200
  // becomes code 2 and 2400 becomes code 0.
  SetNum(172, 7200);
  SetNum(173, 2400);
  MakeLine();
  ASSERT_EQ(line->StartReceiveJob(5), LINE_OK);
  EXPECT_EQ(engine->Codes(), (std::vector<WPARAM>{9, 4, 7}));
  EXPECT_EQ(le::Get16(engine->Find(7)->block.data(), lineblk::ReceiveCallTypeAt), 5);
  EXPECT_EQ(le::Get16(engine->Find(4)->block.data(), lineblk::SetupSpeed1At), 2);
  EXPECT_EQ(le::Get16(engine->Find(4)->block.data(), lineblk::SetupSpeed2At), 0);
  // A second start during a job is refused and leaves the running one as it is; the events below
  // still complete it.
  EXPECT_EQ(line->StartReceiveJob(5), LINE_BUSY);

  line->OnReceiveFaxEvent(3, 0);
  EXPECT_TRUE(Enabled(2, 1028));
  line->OnReceiveFaxEvent(12, LPARAM(Block(Report("SENDER-9", 0, 4))));
  line->OnReceiveFaxEvent(26, LPARAM(Block(Status("/faxes/in/RX000001.PQX", 1, 0))));
  EXPECT_EQ(Text(2, 1035), "RX000001.PQX");
  // The last page number reported becomes the record's amount, checked as 2 below.
  line->OnReceiveFaxEvent(32, LPARAM(Block(Status("", 2, 0))));
  EXPECT_EQ(Text(2, 1021), "2");
  // Event 34 brings the result of the call and must come before event 29, which files the record
  // with it.
  line->OnReceiveFaxEvent(34, 0);
  line->OnReceiveFaxEvent(29, 0);

  EXPECT_EQ(line->busy, 0);
  EXPECT_EQ(Count("InBox"), 1);
  LOGDBF table(logPath.c_str(), 1);
  ASSERT_EQ(table.OPEN(), 1);
  LOGRECORDFRAME f;
  f.Clear();
  // The folder set in the frame selects the records to look through; offset 0 is then the first
  // one in "InBox".
  f.SetFolder("InBox");
  ASSERT_EQ(table.GETRECORDFROMOFFSET(&f, 0, 1, LOGINDEX_RECORDNUMBER), 1);
  EXPECT_GT(f.RecordNumber(), 0);
  EXPECT_EQ(f.Type(), LOGTYPE_INFAX);
  EXPECT_EQ(f.Flags() & LOGFLAG_RECEIVED, LOGFLAG_RECEIVED);
  EXPECT_EQ(f.Amount(), 2);
  EXPECT_EQ(f.FaxFile(), "/faxes/in/RX000001.PQX");
  EXPECT_EQ(f.Station(), "SENDER-9");
  EXPECT_EQ(f.ConnectionRate(), 12000);
  // No record was left under an empty folder name, so the fax exists once, in its proper folder.
  EXPECT_EQ(table.GETCOUNT("", LOGINDEX_RECORDNUMBER, 0, DATATYPES_ALL), 0);
  EXPECT_EQ(Text(0, 1019), "SENDER-9");
  EXPECT_EQ(Text(0, 1033), "1 New fax");
}

TEST_F(LineTest, DataCallFoundByTheEngineFreesTheLine) {
  MakeLine();
  FakeProgram script(PQ_SCRIPT_TITLE);
  script.blocks = {{1, kConnectBlockSize}};
  ASSERT_EQ(line->StartReceiveJob(1), LINE_OK);
  std::vector<uint8_t> conn(kConnectBlockSize, 0);
  le::SetText(conn.data(), lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize, "V.34 28800");
  line->OnReceiveFaxEvent(7, LPARAM(Block(conn)));
  // The line is free as soon as the event returns, before the script program has handled its
  // message.
  EXPECT_EQ(line->busy, 0);
  EXPECT_EQ(Text(2, 1017), "Data call detected");
  EXPECT_EQ(Count("InBox"), 0);
  testenv::PumpMessages();
  const auto* handed = script.Find(1);
  ASSERT_NE(handed, nullptr);
  // The script program gets the line's own connect block, filled from the engine's, and not the
  // handle that came with the event.
  EXPECT_EQ(HGLOBAL(uintptr_t(handed->lParam)), line->ConnectBlockHandle());
  EXPECT_EQ(le::GetText(handed->block.data(), lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize),
            "V.34 28800");
}

TEST_F(LineTest, ValuesFromTheEngineAreCheckedBeforeUse) {
  MakeLine();
  line->OnSendFaxEvent(2, 3);
  EXPECT_EQ(Text(1, 1017), "Waiting for answer...");
  // Status codes past the fax strings leave the status as it was.
  for (LPARAM code : {LPARAM(20), LPARAM(-1), LPARAM(70000)}) {
    // The codes lie on both sides of the valid range: 20 and 70000 above it, -1 below it.
    line->OnSendFaxEvent(2, code);
    EXPECT_EQ(Text(1, 1017), "Waiting for answer...") << code;
  }
  // A folder name longer than its field keeps the record's folder.
  line->jobRecord.SetFolder("InBox");
  const std::string longName(60, 'F');
  // Event 50 carries a plain text pointer in lParam, not a global block like events 12 and 26.
  line->OnReceiveFaxEvent(50, LPARAM(longName.c_str()));
  EXPECT_EQ(line->jobRecord.Folder(), "InBox");
  line->OnReceiveFaxEvent(50, LPARAM("Faxes from Bob"));
  EXPECT_EQ(line->jobRecord.Folder(), "Faxes from Bob");
  // A block that is too small, or no block at all, is not read.
  line->OnSendFaxEvent(12, LPARAM(Block(Report("OK", 0, 5))));
  // Ten bytes of 'A', fewer than a connect report needs: had they been read, the pane would show
  // them instead of "OK".
  line->OnSendFaxEvent(12, LPARAM(Block(std::vector<uint8_t>(10, 0x41))));
  line->OnSendFaxEvent(12, 0);
  EXPECT_EQ(Text(1, 1019), "OK");
  // A station text filling its whole field is cut at the field.
  std::vector<uint8_t> report = Report("", 0, 0);
  // The fill runs two bytes past the station field, so no zero ends the text at its edge and a
  // reader without a limit would show extra characters.
  std::memset(report.data(), 'S', lineblk::ReportStationSize + 2);
  line->OnSendFaxEvent(12, LPARAM(Block(report)));
  EXPECT_EQ(Text(1, 1019), std::string(lineblk::ReportStationSize, 'S'));
  // The record keeps one character less than its field size, leaving room for the closing zero.
  EXPECT_EQ(line->jobRecord.Station().size(), logrec::StationSize - 1);
}

TEST_F(LineTest, PanesButtonsReachTheEngine) {
  MakeLine();
  line->OnSendFaxEvent(100, 0);
  line->OnReceiveFaxEvent(103, 0);
  testenv::PumpMessages();
  // Each pane's button code becomes a request of its own: 100 on the send pane gives 2, 103 on the
  // receive pane gives 13.
  EXPECT_EQ(engine->Codes(), (std::vector<WPARAM>{2, 13}));
  EXPECT_EQ(Text(1, 1017), "Fax canceled");
}

TEST_F(LineTest, OtherLinesHaveNoPanesAndIgnoreEvents) {
  // This controller is never set up, so it has no panes and no scheduler. Each handler must return
  // 0 without reaching for them.
  auto other = std::make_unique<CLineController>(1);
  EXPECT_EQ(other->OnSendFaxEvent(3, 0), 0);
  EXPECT_EQ(other->OnReceiveFaxEvent(29, 0), 0);
  EXPECT_EQ(other->OnHostEvent(19, 0), 0);
  EXPECT_EQ(other->OnXferEvent(29, 0), 0);
  EXPECT_EQ(other->hostLoaded, 0);
  EXPECT_EQ(other->StartSendJob(), LINE_BUSY);
}

TEST_F(LineTest, NewFaxCounterCountsUnreadInBoxFaxes) {
  struct Case {
    int faxes;
    const char* text;
  } cases[] = {{0, "No new faxes"}, {1, "1 New fax"}, {40, "40 New faxes"}};
  MakeLine();
  int added = 0;
  for (const auto& c : cases) {
    // The count of added faxes carries over between the cases, so the last one adds 39 to the one
    // already there.
    for (; added < c.faxes; ++added) {
      // The flags stay 0, so none of these faxes carries LOGFLAG_READ and each counts as new.
      Rec rec;
      rec.folder = "InBox";
      rec.type = LOGTYPE_INFAX;
      rec.schedule = LOGSCHED_NONE;
      rec.listFile = false;
      Add(rec);
    }
    line->SendMessage(WM_PQ_MAINNOTIFY, 37, 0);
    EXPECT_EQ(Text(0, 1033), c.text);
  }
}

// The counter keeps its table open between counts; what other programs do
// to the table in between is in the next count: a fax stored, a fax read,
// the table file replaced by another.  A moved data folder is counted in
// its own table.
TEST_F(LineTest, NewFaxCounterSeesWhatOtherProgramsDid) {
  // The helper runs as a process of its own, so its changes reach the counter only through the
  // table file.
  const std::string helper = testenv::BinDir() + "/kxdbf1_helper";
  char home[MAX_PATH] = "";
  CQSETUPPROFILE().GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(0), home, sizeof home);
  const std::string moved = std::string(home) + "/moved";
  std::filesystem::create_directories(moved);
  std::string table = logPath;  // where the other program writes
  std::vector<std::string> faxes;
  // The helper prints the number of the record it stored. Converting it to an integer and back
  // drops the line end, so that the number can be given to "seen" later.
  auto newFax = [&] {
    std::string out;
    ASSERT_EQ(testenv::Run({helper, "fax", table, "fax"}, &out), 0);
    faxes.push_back(std::to_string(std::stoi(out)));
  };
  // Moves the line's data folder and the helper's target together; otherwise the helper would go
  // on writing to the old table.
  auto dataFolder = [&](const char* folder) {
    SetLong(2, folder);
    char path[MAX_PATH] = "";
    ASSERT_NE(MAKEDBFPATH(2, path), nullptr);
    table = path;
  };
  // The steps build on each other and cannot be reordered: two stored and one read leave 1, the
  // new table brings 3 and then 4, and the moved folder starts at none. The final 4 proves that
  // the fax stored in the moved folder was not counted in the first table.
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* text;
  } steps[] = {
      {"first count", [] {}, "No new faxes"},
      {"a fax stored", newFax, "1 New fax"},
      {"another fax stored", newFax, "2 New faxes"},
      {"the first read", [&] { EXPECT_EQ(testenv::Run({helper, "seen", table, faxes[0]}), 0); }, "1 New fax"},
      {"the table replaced",
       [&] {
         logtables::Remove(logPath);
         faxes.clear();
         for (int i = 0; i < 3; ++i) newFax();
       },
       "3 New faxes"},
      {"a fax stored in the new table", newFax, "4 New faxes"},
      {"the data folder moved", [&] { dataFolder("moved"); }, "No new faxes"},
      {"a fax stored in the moved folder", newFax, "1 New fax"},
      {"the data folder back", [&] { dataFolder(""); }, "4 New faxes"},
  };
  MakeLine();
  for (const auto& step : steps) {
    step.act();
    // Notification 37 makes the line count again; without it the pane would keep the old text.
    line->SendMessage(WM_PQ_MAINNOTIFY, 37, 0);
    EXPECT_EQ(Text(0, 1033), step.text) << step.what;
  }
  SetLong(2, "");
}

}  // namespace

namespace {

TEST_F(LineTest, ReceivedFaxActionsMarkTheStoredRecord) {
  struct Case {
    // A fax with pages is marked as read by the actions after a receive; one without pages is
    // stored but stays unmarked.
    int pages;
    uint16_t viewed;
  } cases[] = {{2, LOGFLAG_READ}, {0, 0}};
  SetNum(26, 1);
  // A program that does nothing and reports success, so the action can run without any effect of
  // its own.
  SetLong(11, "/bin/true");
  MakeLine();
  long stored = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(line->StartReceiveJob(4), LINE_OK);
    line->OnReceiveFaxEvent(3, 0);
    line->jobRecord.SetAmount(uint16_t(c.pages));
    // Both cases name a fax file, so the page count alone decides whether the record is marked.
    line->jobRecord.SetFaxFile("/faxes/in/RX.PQX");
    line->OnReceiveFaxEvent(29, 0);
    // The expected count is raised inside the check, so below, stored - 1 is the offset of the
    // newest record: 0 in the first case, 1 in the second.
    EXPECT_EQ(Count("InBox"), ++stored);
    LOGDBF table(logPath.c_str(), 1);
    ASSERT_EQ(table.OPEN(), 1);
    LOGRECORDFRAME f;
    f.Clear();
    f.SetFolder("InBox");
    ASSERT_EQ(table.GETRECORDFROMOFFSET(&f, stored - 1, 1, LOGINDEX_RECORDNUMBER), 1);
    EXPECT_EQ(f.Flags() & LOGFLAG_READ, c.viewed) << c.pages;
    EXPECT_EQ(f.Amount(), c.pages);
    EXPECT_EQ(table.GETCOUNT("", LOGINDEX_RECORDNUMBER, 0, DATATYPES_ALL), 0);
  }
}

}  // namespace
