// Host mode and the script program's host and file-transfer events on the
// panes; the count of today's callers.
#include <cstring>

#include "kxcmmn1.h"
#include "line_fixture.h"
#include "pqmessages.h"
#include "testenv.h"
#include "winpump.h"

namespace {

// Fills only the call time, the description and the caller's name; the rest of the block stays
// zero. The bytes reach the line either through Block, as an event's lParam, or copied straight
// into the line's own connection block.
std::vector<uint8_t> Connection(const char* description, const char* caller, long time) {
  std::vector<uint8_t> c(kConnectBlockSize, 0);
  le::Put32(c.data(), lineblk::ConnTimeAt, uint32_t(time));
  le::SetText(c.data(), lineblk::ConnDescriptionAt, lineblk::ConnDescriptionSize, description);
  le::SetText(c.data(), lineblk::ConnCallerNameAt, lineblk::ConnCallerNameSize, caller);
  return c;
}

// The defaults describe one file with the batch fields at 0, so a test sets only what its event
// changes. Protocol 9 is the code that the pane shows as "Zmodem".
struct XferRec {
  int protocol = 9;
  int files = 0;
  uint32_t batchSize = 0, batchDone = 0;
  int current = 1;
  const char* name = "REPORT.TXT";
  const char* dir = "/home/user/in";
  uint32_t size = 0, done = 0, cps = 0;
  const char* remaining = "00:00:10";
};

// The protocol, file count and file number are 16-bit fields, while sizes, progress and speed take
// 32 bits.
std::vector<uint8_t> Xfer(const XferRec& x) {
  std::vector<uint8_t> r(kXferStatusSize, 0);
  le::Put16(r.data(), lineblk::XferProtocolAt, uint16_t(x.protocol));
  le::Put16(r.data(), lineblk::XferBatchFilesAt, uint16_t(x.files));
  le::Put32(r.data(), lineblk::XferBatchSizeAt, x.batchSize);
  le::Put32(r.data(), lineblk::XferBatchDoneAt, x.batchDone);
  le::Put16(r.data(), lineblk::XferFileNumberAt, uint16_t(x.current));
  le::SetText(r.data(), lineblk::XferFileNameAt, lineblk::XferFileNameSize, x.name);
  le::SetText(r.data(), lineblk::XferDirectoryAt, lineblk::XferDirectorySize, x.dir);
  le::Put32(r.data(), lineblk::XferFileSizeAt, x.size);
  le::Put32(r.data(), lineblk::XferFileDoneAt, x.done);
  le::Put32(r.data(), lineblk::XferCpsAt, x.cps);
  le::SetText(r.data(), lineblk::XferRemainingAt, lineblk::XferRemainingSize, x.remaining);
  return r;
}

// Gives a whole hour, so adding 60 to At(21, 0) is one minute after midnight on the 21st.
long At(int day, int hour) { return long(PelquinLocalTime(2026, 12, day, hour, 0, 0)); }

TEST_F(LineTest, CallersTodayStartAgainOnANewDay) {
  struct Case {
    const char* what;
    long lastCall;
    unsigned long stored;
    long now;
    int connected;
    long callTime;
    int expected;
  } cases[] = {
      {"start, last call today", At(21, 9), 5, At(21, 12), 0, 0, 5},
      {"start, last call yesterday", At(20, 9), 5, At(21, 12), 0, 0, 0},
      {"start, no call stored", 0, 7, At(21, 12), 0, 0, 0},
      {"call today after calls today", At(21, 9), 5, At(21, 12), 1, At(21, 12), 6},
      {"first call after midnight", At(20, 23), 3, At(21, 0) + 60, 1, At(21, 0) + 60, 1},
  };
  MakeLine();
  for (const auto& c : cases) {
    // Item 49 holds the time of the last call and item 50 the count that goes with it. The count
    // is good only for the day of item 49: last call on the 20th at 23:00 with 3 stored, then a
    // call at 00:01 on the 21st, gives 1 and not 4.
    SetNum(49, (unsigned long)uint32_t(c.lastCall));
    SetNum(50, c.stored);
    // The clock must be set before CountCaller runs, because the day it stands at decides whether
    // the stored count still holds.
    PelquinSetTime(c.now);
    if (c.connected) {
      // The program ran across midnight with yesterday's count.
      line->CountCaller(0);
      // A connected caller's time is taken from the line's own connection block, so it has to be
      // there before the count.
      std::memcpy(line->connect.data, Connection("", "", c.callTime).data(), kConnectBlockSize);
    }
    const long t = line->CountCaller(c.connected);
    EXPECT_EQ(Text(3, 1032), std::to_string(c.expected)) << c.what;
    EXPECT_EQ(t, c.connected ? c.callTime : c.lastCall) << c.what;
    // Only the cases with a caller look at the stored items: the new count and the call's time
    // must be saved together, or the next start would judge the count by the wrong day.
    if (c.connected) {
      CQSETUPPROFILE p;
      EXPECT_EQ(p.GETPROFILE((ESETUPNUMITEMS)50), (unsigned long)c.expected) << c.what;
      EXPECT_EQ(long(p.GETPROFILE((ESETUPNUMITEMS)49)), c.callTime) << c.what;
    }
  }
}

TEST_F(LineTest, HostLoadsRunsACallAndUnloads) {
  SetLong(42, "/scripts/host.srp");
  // The window must exist before the line looks for the script program by its title. Only message
  // 5 is listed with a block, so the lParam of the others is kept as a plain value.
  FakeProgram script(PQ_SCRIPT_TITLE);
  script.blocks = {{5, kHostPathSize}};
  MakeLine();
  ASSERT_EQ(line->LoadHost(), 0);
  testenv::PumpMessages();
  EXPECT_EQ(script.Codes(), (std::vector<WPARAM>{17, 14, 7, 5}));
  EXPECT_EQ(HWND(uintptr_t(script.Find(17)->lParam)), line->GetLineWindow());
  EXPECT_EQ(le::GetText(script.Find(5)->block.data(), 0, kHostPathSize), "/scripts/host.srp");
  EXPECT_EQ(Text(3, 1017), "Loading Host...");
  // Handing over the path does not make the host loaded; that waits for the script program's event
  // 19.
  EXPECT_EQ(line->hostLoaded, 0);
  line->SendMessage(WM_PQ_HOSTEVENT, 19, 0);
  EXPECT_EQ(line->hostLoaded, 1);
  EXPECT_EQ(Text(3, 1017), "Host loaded");

  // The caller's time below falls on this same day, and the fixture left items 49 and 50 at 0, so
  // the count shown is 1.
  PelquinSetTime(At(21, 15));
  line->SendMessage(WM_PQ_HOSTEVENT, 11, LPARAM(Block(Connection("V.34 33600", "", 0))));
  EXPECT_EQ(Text(3, 1030), "V.34 33600");
  line->SendMessage(WM_PQ_HOSTEVENT, 12, LPARAM(Block(Connection("V.34 33600", "Bob", At(21, 15)))));
  EXPECT_EQ(Text(3, 1017), "Caller connected");
  EXPECT_EQ(Text(3, 1019), "Bob");
  EXPECT_EQ(Text(3, 1032), "1");
  EXPECT_TRUE(Enabled(3, 1028));
  // The end of the call moves the name from the current caller to the last caller, turns the
  // button off and saves the name in item 85.
  line->SendMessage(WM_PQ_HOSTEVENT, 22, 0);
  EXPECT_EQ(Text(3, 1031), "Bob");
  EXPECT_EQ(Text(3, 1019), "");
  EXPECT_FALSE(Enabled(3, 1028));
  char last[40];
  EXPECT_STREQ(CQSETUPPROFILE().GETPROFILE((ESETUPSHORTSTRITEMS)85, last, sizeof last), "Bob");

  // Event 103 and UnloadHost together add just the codes 9 and 4 to those of the load, and the
  // line lets go of its host object.
  line->SendMessage(WM_PQ_HOSTEVENT, 103, 0);
  line->UnloadHost();
  testenv::PumpMessages();
  EXPECT_EQ(line->hostLoaded, 0);
  EXPECT_EQ(line->host, nullptr);
  EXPECT_EQ(script.Codes(), (std::vector<WPARAM>{17, 14, 7, 5, 9, 4}));
  EXPECT_EQ(Text(3, 1017), "Host not loaded");
}

TEST_F(LineTest, TransferPaneComesFromTheScriptProgramChecked) {
  MakeLine();
  struct Case {
    // The cases share one line and run in order. Panes 4 and 5 are accepted; 2 is a pane but not
    // one for transfers, and 9 and -3 lie outside the six panes, so after these the choice stays
    // at 5 from the second case.
    LPARAM pane;
    int transferPane;
    const char* status;
  } cases[] = {{4, 4, "Transferring file..."}, {5, 5, "Transferring file..."}, {2, 5, "Caller connected"},
               {9, 5, "Caller connected"},    {-3, 5, "Caller connected"}};
  for (const auto& c : cases) {
    line->SendMessage(WM_PQ_HOSTEVENT, 30, c.pane);
    EXPECT_EQ(line->transferPane, panes[c.transferPane]) << c.pane;
    EXPECT_EQ(Text(3, 1017), c.status) << c.pane;
  }
}

TEST_F(LineTest, TransferEventsFillTheTransferPane) {
  MakeLine();
  line->SendMessage(WM_PQ_HOSTEVENT, 30, 5);
  XferRec x;
  x.files = 3;
  x.batchSize = 4000;
  x.size = 1000;
  x.batchDone = 2500;  // a batch that goes on: the file starts at 0
  line->SendMessage(WM_PQ_XFEREVENT, 28, LPARAM(Block(Xfer(x))));
  EXPECT_EQ(Text(5, 1073), "0") << "File transferred counts the file's bytes";
  EXPECT_TRUE(Enabled(5, 1033));
  EXPECT_EQ(Text(5, 1053), "Zmodem");
  EXPECT_EQ(Text(5, 1055), "1 of 3");
  EXPECT_EQ(Text(5, 1056), "REPORT.TXT");
  EXPECT_EQ(Text(5, 1063), "/home/user/in");
  EXPECT_EQ(Text(5, 1072), "1000");
  EXPECT_EQ(Text(5, 1070), "4000");

  x.batchDone = 1000;
  x.done = 500;
  x.cps = 288;
  line->SendMessage(WM_PQ_XFEREVENT, 25, LPARAM(Block(Xfer(x))));
  EXPECT_EQ(panes[5]->lastPercent, 25);
  EXPECT_EQ(Text(5, 1073), "500");
  EXPECT_EQ(Text(5, 1071), "1000");
  EXPECT_EQ(Text(5, 1062), "00:00:10");

  // A protocol code past the protocol names leaves the name shown.
  x.protocol = 12;
  x.current = 2;
  line->SendMessage(WM_PQ_XFEREVENT, 26, LPARAM(Block(Xfer(x))));
  EXPECT_EQ(Text(5, 1053), "Zmodem");
  EXPECT_EQ(Text(5, 1055), "2 of 3");

  // The same status text twice is written once.
  line->SendMessage(WM_PQ_XFEREVENT, 2, 2);
  EXPECT_EQ(Text(5, 1017), "Sending file...");
  panes[5]->SetStatus("other");
  line->SendMessage(WM_PQ_XFEREVENT, 2, 2);
  EXPECT_EQ(Text(5, 1017), "other");

  line->SendMessage(WM_PQ_XFEREVENT, 29, 0);
  EXPECT_EQ(Text(5, 1017), "Transfer complete");
  EXPECT_EQ(Text(5, 1062), "00:00:00");
  EXPECT_FALSE(Enabled(5, 1033));

  // The single-file pane takes a file of one: the percent is the file's.
  line->SendMessage(WM_PQ_HOSTEVENT, 30, 4);
  XferRec one;
  one.size = 200;
  one.done = 50;
  line->SendMessage(WM_PQ_XFEREVENT, 25, LPARAM(Block(Xfer(one))));
  EXPECT_EQ(panes[4]->lastPercent, 25);
  FakeProgram script(PQ_SCRIPT_TITLE);
  line->SendMessage(WM_PQ_XFEREVENT, 100, 0);
  testenv::PumpMessages();
  EXPECT_EQ(Text(4, 1017), "Transfer canceled");
  EXPECT_EQ(script.Codes(), std::vector<WPARAM>{3});
}

TEST_F(LineTest, MainNotificationsShowTheSummaries) {
  SetShort(72, "12/21/2026  08:00:00");
  SetShort(73, "FROM-STATION");
  SetShort(74, "");
  SetShort(75, "12/21/2026  09:00:00");
  SetShort(76, "Carol");
  SetShort(77, "Error 5");
  // The summaries are read from the settings when the line is set up, so they must be stored
  // before this.
  MakeLine();
  EXPECT_EQ(Text(0, 1034), "12/21/2026  08:00:00");
  EXPECT_EQ(Text(0, 1019), "FROM-STATION");
  EXPECT_EQ(Text(0, 1018), "Carol");
  EXPECT_EQ(Text(0, 1032), "Error 5");
  SetShort(76, "Dave");
  // Notification 15 does not read item 76 again, so the old name stays until 16 arrives.
  line->SendMessage(WM_PQ_MAINNOTIFY, 15, 0);
  EXPECT_EQ(Text(0, 1018), "Carol");
  line->SendMessage(WM_PQ_MAINNOTIFY, 16, 0);
  EXPECT_EQ(Text(0, 1018), "Dave");
}

}  // namespace
