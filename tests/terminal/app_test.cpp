// The terminal program in the test process: a connection named on the
// command line dials and logs on against the modem simulator, the host's
// colours reach the window, and every data call is one log record.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "kxstp1.h"
#include "kxtset1.h"
#include "logtables.h"
#include "modemsim.h"
#include "pqmessages.h"
#include "setupitems.h"
#include "termapp.h"
#include "termconn.h"
#include "termdisplay.h"
#include "modemcall.h"
#include "testenv.h"
#include "win/bytes.h"
#include "winpump.h"
#include "modalstep.h"
#include "termprogram.h"
#include "../../terminal/rc/resource.h"

namespace {

using modemsim::Action;
using modemsim::Result;

using termtest::LogPath;
using termtest::Suite;
using termtest::TermProgram;

TEST_F(TermProgram, ConnectionOnTheCommandLineDialsLogsOnAndIsLogged) {
  sim->Expect("ATM2L2X4DT5551234", {Result("CONNECT 19200"), "Welcome\r\nLOGIN: "}, Action::Connect);
  // The host answers from its own thread because the logon runs while this thread is inside Start.
  // Each prompt waits for the text before it, so the password prompt cannot arrive ahead of the
  // user name.
  std::thread host([this] {
    if (sim->WaitForReceived("alice\r", 30000)) sim->Send("\r\nPassword: ");
    if (sim->WaitForReceived("s3cret\r", 30000)) sim->Send("\r\n\x1b[1;31mREDREDRED\x1b[0m ready\r\n");
  });
  ASSERT_TRUE(Start("WORK.PQC"));
  host.join();
  EXPECT_TRUE(sim->WaitForReceived("ATM2L2X4DT5551234\r")) << testing::PrintToString(sim->Received());
  EXPECT_TRUE(sim->WaitForReceived("alice\rs3cret\r")) << testing::PrintToString(sim->Received()) << Screen();
  ASSERT_TRUE(WaitFor([&] { return Screen().find("REDREDRED ready") != std::string::npos; })) << Screen();
  EXPECT_EQ(View()->GetSettings()->Name(), "Work");  // the name survives the dial

  // The red cells paint red.
  const std::string screen = Screen();
  const size_t at = screen.find("REDREDRED");
  // A screen row takes 81 characters in the text, 80 cells and a separator. Offset 170 is
  // therefore row 2 (162 characters before it) and column 8.
  const int row = int(at / 81), col = int(at % 81);
  CTermDisplay* d = View()->GetEmulator()->GetDisplay();
  ::UpdateWindow(View()->m_hWnd);
  const std::string png = std::string(std::getenv("PELQUIN_HOME")) + "/pqterm-window.png";
  ASSERT_TRUE(PelquinSaveWindowImage(app->m_pMainWnd->m_hWnd, png.c_str()));
  std::printf("terminal window image: %s\n", png.c_str());
  // The view is saved by itself so that its top left pixel is the corner of the first cell; the
  // frame's image also holds what lies around the view, which would shift the cell sought below.
  const std::string viewPng = std::string(std::getenv("PELQUIN_HOME")) + "/pqterm-view.png";
  ASSERT_TRUE(PelquinSaveWindowImage(View()->m_hWnd, viewPng.c_str()));
  QImage image(QString::fromStdString(viewPng));
  ASSERT_FALSE(image.isNull());
  // Somewhere inside the first "R" cell a pixel of the glyph is red.
  bool red = false;
  // Only the one cell is searched, and a single pure red pixel is enough, since the rest of the
  // cell is background or glyph edge. With cells of 8 x 20, row 2 and column 8 give x 64 to 71 and
  // y 40 to 59.
  for (int y = row * d->CellHeight(); y < (row + 1) * d->CellHeight(); ++y)
    for (int x = col * d->CellWidth(); x < (col + 1) * d->CellWidth(); ++x)
      if (image.pixelColor(x, y) == QColor(255, 0, 0)) red = true;
  EXPECT_TRUE(red);

  // Carrier loss ends the call: one record, type 7, with its duration.
  sim->DropCarrier();
  ASSERT_TRUE(WaitFor([&] {
    // The first 16-bit word of the call status is 1 during a call and 0 after it. A null status
    // keeps the wait going instead of counting as the end.
    const unsigned char* s = View()->GetCallStatus();
    return s && le::Get16(s, 0) == 0;
  }));
  testenv::PumpMessages();
  const auto records = logtables::Folder(LogPath(), "Data");
  // A fatal check, because the lines after it index the first record.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Type(), LOGTYPE_OUTDATA);
  EXPECT_EQ(records[0].Number(), "5551234");
  EXPECT_EQ(records[0].ConnectionRate(), 19200);
  EXPECT_EQ(records[0].Name(), "Work");
  EXPECT_EQ(records[0].Result(), 0);
  EXPECT_GE(records[0].Duration(), 0);
}

TEST_F(TermProgram, BusyCallIsOneRecordWithItsResult) {
  sim->Expect("ATM2L2X4DT5551234", {Result("BUSY")});
  ASSERT_TRUE(Start("work.pqc"));
  const auto records = logtables::Folder(LogPath(), "Data");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Type(), LOGTYPE_OUTDATA);
  // A cancelled call is logged with 6001 too, so the log alone does not tell the two apart; the
  // connection's LastResultAt does, with MCR_BUSY or MCR_CANCELLED.
  EXPECT_EQ(records[0].Result(), 6001);
  EXPECT_TRUE(sim->WaitForReceived("ATM2L2X4DT5551234\r"));
  // The logon must not start without a connection, so the user name never reached the modem.
  EXPECT_EQ(sim->Received().find("alice"), std::string::npos);
}

// The attachment lists of the database folder, as MAKEPQAFILENAME makes them.
size_t AttachmentLists() {
  CQSETUPPROFILE profile;
  char home[MAX_PATH] = "", db[MAX_PATH] = "";
  // Long item 0 is the home folder and long item 2 the database folder, joined to it below.
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(0), home, sizeof home);
  profile.GETPROFILE(static_cast<ESETUPLONGSTRITEMS>(2), db, sizeof db);
  size_t n = 0;
  // With an error code the iterator comes out empty when the folder cannot be opened, so a missing
  // folder counts as no lists rather than throwing.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(JOINPATH(home, db), ec))
    if (e.path().extension() == ".PQA") ++n;
  return n;
}

TEST_F(TermProgram, AnsweredCallIsTypeEight) {
  ASSERT_TRUE(Start(""));
  // A start without a call leaves no list behind; the call gets one.
  EXPECT_EQ(AttachmentLists(), 0u);
  // Queued before the relay message below, which is what makes the terminal send ATA.
  sim->Expect("ATA", {Result("CONNECT 19200")}, Action::Connect);
  sim->Send("\r\nRING\r\n");
  HWND relay = ::FindWindow(nullptr, PQ_TERMINAL_TITLE);
  ASSERT_NE(relay, nullptr);
  // Code 5 sent to the terminal's relay window answers the ringing call; a nonzero result says
  // that the request was taken.
  EXPECT_NE(::SendMessage(relay, WM_PQ_SCRIPTCMD, 5, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return sim->Carrier(); }));
  sim->Send("host text");
  ASSERT_TRUE(WaitFor([&] { return Screen().find("host text") != std::string::npos; })) << Screen();
  const auto records = logtables::Folder(LogPath(), "Data");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Type(), LOGTYPE_INDATA);
  EXPECT_TRUE(std::filesystem::is_regular_file(records[0].AttachmentList())) << records[0].AttachmentList();
  EXPECT_EQ(AttachmentLists(), 1u);
  // Requests not meant for the terminal change nothing.
  EXPECT_EQ(::SendMessage(relay, WM_PQ_TERMCMD, 7, 0), 0);
}

TEST_F(TermProgram, PlacementAndViewFlagsComeFromTheProfileAndAreKept) {
  // The placement reads left, top, width, height. Its width is 0, so the 300 is dropped as well
  // and only the position 10, 20 is used. The empty item 48 starts the frame without status bar
  // and monitor.
  setupitems::SetShort(49, "10 20 0 300");
  setupitems::SetShort(48, "");
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = app->Frame();
  ASSERT_NE(frame, nullptr);
  CRect r;
  frame->GetWindowRect(&r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_NE(r.Height(), 300);  // a size is taken only whole
  EXPECT_FALSE(frame->statusBar.IsWindowVisible());
  EXPECT_EQ(frame->modemMonitor, nullptr);
  frame->SendMessage(WM_COMMAND, 40002, 0);  // Status Bar
  frame->SendMessage(WM_COMMAND, 32798, 0);  // Monitor Lights
  EXPECT_TRUE(frame->statusBar.IsWindowVisible());
  EXPECT_NE(frame->modemMonitor, nullptr);
  // Destroying the frame is what stores the flags and the placement, so the profile is read only
  // after this and the pending messages.
  frame->DestroyWindow();
  testenv::PumpMessages();
  CQSETUPPROFILE p;
  char text[64] = "";
  p.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(48), text, sizeof text);
  // The fourth flag is the status bar and the fifth the monitor lights, the two switched on by the
  // commands above.
  EXPECT_STREQ(text, "0 0 0 1 1 0");
  p.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(49), text, sizeof text);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // size after it is left open, as the frame chose it itself.
  EXPECT_EQ(std::string(text).rfind("10 20 ", 0), 0u) << text;
}

TEST_F(TermProgram, StatusPanesShowTheConnection) {
  // Written before Start, so that the connection opens with terminal type 2, which pane 2 shows as
  // VT100.
  testenv::WriteFile(JOINPATH(Suite().c_str(), "TERMCFG.INI"), "[Config]\nConfig0=Default\n[Default]\nType=2\n");
  setupitems::SetShort(48, "0 0 0 1 1 0");
  constexpr long kT0 = 1798000000;
  // The clock is held still, so the elapsed time is exact: 65 seconds later pane 5 must read
  // 00:01:05.
  PelquinSetTime(kT0);
  sim->Expect("ATM2L2X4DT5551234", {Result("CONNECT 19200"), "Welcome\r\nLOGIN: "}, Action::Connect);
  std::thread host([this] {
    if (sim->WaitForReceived("alice\r", 30000)) sim->Send("\r\nPassword: ");
  });
  ASSERT_TRUE(Start("WORK.PQC"));
  host.join();
  CMainFrame* frame = app->Frame();
  auto pane = [&](int i) {
    // The pane texts are refreshed by hand before one is read. The Zmodem part below leans on this
    // too: its loops call pane only to drive further updates.
    frame->statusBar.OnUpdateCmdUI(frame, FALSE);
    CString text;
    frame->statusBar.GetPaneText(i, text);
    return std::string(static_cast<const char*>(text));
  };
  ASSERT_TRUE(WaitFor([&] { return View()->GetCallStatus() && le::Get16(View()->GetCallStatus(), 0) == 1; }));
  EXPECT_EQ(pane(2), "VT100");
  EXPECT_EQ(pane(3), "ASCII");
  EXPECT_EQ(pane(4), "19200 8-N-1");
  PelquinSetTime(kT0 + 65);
  EXPECT_EQ(pane(5), "00:01:05");
  const std::string png = std::string(std::getenv("PELQUIN_HOME")) + "/pqterm-status.png";
  ::UpdateWindow(frame->m_hWnd);
  ASSERT_TRUE(PelquinSaveWindowImage(frame->m_hWnd, png.c_str()));
  std::printf("terminal window image: %s\n", png.c_str());
  ASSERT_NE(frame->modemMonitor, nullptr);
  EXPECT_EQ(frame->modemMonitor->GetLight(KXLIGHT_DATA), KXLIGHT_ON);

  // The first bytes of a Zmodem send: the transfer library is tried once
  // (here a library without the transfer entries), not at every update.
  if (testenv::HaveTool("sz")) {
    const std::string log = std::string(std::getenv("PELQUIN_HOME")) + "/probe.log";
    setupitems::SetNum(100, 1);
    std::string start;
    // No receiver answers sz here, so it is stopped after two seconds, and what it wrote until
    // then is the opening of a real Zmodem send.
    testenv::Run({"timeout", "2", "sz", testenv::WriteFile(testenv::MakeTempDir("zm") + "/f.txt", "x")}, &start);
    // The literal is in two pieces because a hex escape takes every hex digit that follows;
    // written as one, the B00 would become part of the escape.
    ASSERT_NE(start.find("**\x18" "B00"), std::string::npos);
    // Each detection tries once and says once what is missing: here the
    // entry, then the whole library.
    // A box answered at once: the sentinel takes one answer, the next box
    // (if any) the other.
    auto sentinel = [] {
      PelquinSetMessageBoxAnswer(IDOK);
      MessageBox(nullptr, "sentinel", "test", MB_OK);
      PelquinSetMessageBoxAnswer(IDOK);
    };
    // The first library loads and logs its Init entry but has no AutoReceiveFile; the second is
    // not found, so its log stays empty. The last field is a piece of the message the user must
    // see.
    struct Case {
      const char* library;
      const char* log;
      const char* said;
    } cases[] = {
        {"KXTERMSETUPPROBE.DLL", "InitXferDlgDLL\n", "(KXTERMSETUPPROBE.DLL: no AutoReceiveFile)"},
        {"NOSUCHXFER.DLL", "", "(NOSUCHXFER.DLL not found)"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.library);
      std::remove(log.c_str());
      setupitems::SetShort(10, c.library);
      // The sentinel box makes the last message text a known one, so any other text read later
      // belongs to a box the terminal raised. It leaves an answer waiting for that box.
      sentinel();
      sim->Send(start.substr(0, 40));
      // The mark in the settings record goes to 1 when the opening bytes are recognised. It has to
      // be back at 0 once the attempt is over, or the next update would try again.
      ASSERT_TRUE(WaitFor([&] { return le::Get16(View()->GetSettings()->RECORD(), termset::ZmodemSeenAt) == 1; }));
      std::string said;
      ASSERT_TRUE(WaitFor([&] {
        pane(5);
        PelquinLastMessageBox(&said, nullptr, nullptr);
        return said != "sentinel";
      }));
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      // A fresh sentinel before five more updates: if it is still the last box after them, the
      // failure was reported just once.
      sentinel();
      for (int i = 0; i < 5; ++i) {
        pane(5);
        testenv::PumpMessages();
      }
      PelquinLastMessageBox(&said, nullptr, nullptr);
      EXPECT_EQ(said, "sentinel") << "said again";
      EXPECT_EQ(testenv::ReadFile(log), c.log);
      EXPECT_EQ(le::Get16(View()->GetSettings()->RECORD(), termset::ZmodemSeenAt), 0);
    }
    // The box answer, the number item and the transfer library's name are put back, since they
    // outlive this block.
    PelquinSetMessageBoxAnswer(0);
    setupitems::SetNum(100, 0);
    setupitems::SetShort(10, "KXXFER1.DLL");
  }
  sim->DropCarrier();
  ASSERT_TRUE(WaitFor([&] { return pane(5) == "Offline"; }));
  PelquinUseRealClock();
}

// What the dialling window showed while it ran; each look moves the
// calendar clock on, so that redial waits pass without real waiting.
std::vector<std::string> g_attemptsSeen;
std::string g_timeSeen;
bool g_cancel = false;
void CALLBACK WatchDialing(HWND, UINT, UINT, DWORD) {
  HWND dlg = FindWindow(nullptr, "Connecting");
  if (!dlg) return;
  char text[64] = "";
  GetDlgItemText(dlg, 1101, text, sizeof text);
  // A text is noted only when it differs from the last one, so "1 of 3" standing for many ticks
  // gives one entry.
  if (text[0] && (g_attemptsSeen.empty() || g_attemptsSeen.back() != text)) g_attemptsSeen.push_back(text);
  GetDlgItemText(dlg, 1102, text, sizeof text);
  g_timeSeen = text;
  // Cancel waits until an attempt has been shown, so the call is really under way. It is posted,
  // so the dialog ends after this callback has returned.
  if (g_cancel && !g_attemptsSeen.empty()) PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  // Five seconds for each 20 ms tick let a redial wait of 30 seconds pass in about six ticks.
  PelquinSetTime(PelquinTime() + 5);
}

TEST_F(TermProgram, BusyLinesAreRedialledUntilTheAttemptsAreUsed) {
  // Item 146 is the number of attempts and item 147 the wait between them in seconds.
  setupitems::SetNum(146, 3);
  setupitems::SetNum(147, 30);
  PelquinSetTime(1798000000);
  for (int i = 0; i < 3; ++i) sim->Expect("ATM2L2X4DT5551234", {Result("BUSY")});
  g_attemptsSeen.clear();
  g_cancel = false;
  // A timer without a window is served by whatever message loop runs on this thread, so the
  // callback gets its turn while Start sits in the dialling window.
  const UINT timer = SetTimer(nullptr, 0, 20, WatchDialing);
  ASSERT_TRUE(Start("WORK.PQC"));
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_attemptsSeen, (std::vector<std::string>{"1 of 3", "2 of 3", "3 of 3"}));
  size_t dials = 0;
  // The comparison adds 1 for each line that is exactly the dial string; other modem commands add
  // 0.
  for (const auto& l : sim->Lines()) dials += l == "ATM2L2X4DT5551234";
  EXPECT_EQ(dials, 3u);
  EXPECT_EQ(View()->GetSettings()->Get16(termset::LastResultAt), MCR_BUSY);
  PelquinUseRealClock();
}

TEST_F(TermProgram, CancelWhileDiallingEndsTheCallAsFailed) {
  setupitems::SetNum(146, 3);
  // No result is queued, so nothing but the Cancel from the timer can end this call.
  sim->Expect("ATM2L2X4DT5551234", {}, Action::Dialing);  // rings on and on
  // An entry left by an earlier test would let the callback cancel before this call has shown an
  // attempt.
  g_attemptsSeen.clear();
  g_cancel = true;
  const UINT timer = SetTimer(nullptr, 0, 20, WatchDialing);
  ASSERT_TRUE(Start("WORK.PQC"));
  KillTimer(nullptr, timer);
  g_cancel = false;
  EXPECT_EQ(View()->GetSettings()->Get16(termset::LastResultAt), MCR_CANCELLED);
  const auto records = logtables::Folder(LogPath(), "Data");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Result(), 6001);
  // A ring later finds no dialling window to tell.
  EXPECT_EQ(View()->GetEmulator()->GetConnection()->GetDialWindow(), nullptr);
  PelquinUseRealClock();
}

// Each result of a dial, with three attempts and a redial wait of 30 s on
// the dialog's clock: which attempts ran, when, and how the dialog ended.
struct DialWatch {
  std::vector<std::string> attempts;
  std::vector<long> at;  // clock when each attempt showed
  // Counts the callbacks that found the dialog open. At 10 ms each, 6000 of them are at least a
  // minute of real time, far beyond what three attempts with their waits need.
  int ticks = 0;
  bool gaveUp = false;
};
DialWatch g_dial;
void CALLBACK WatchRedials(HWND, UINT, UINT, DWORD) {
  HWND dlg = FindWindow(nullptr, "Connecting");
  if (!dlg) return;
  char text[64] = "";
  GetDlgItemText(dlg, 1101, text, sizeof text);
  if (text[0] && (g_dial.attempts.empty() || g_dial.attempts.back() != text)) {
    g_dial.attempts.push_back(text);
    g_dial.at.push_back(long(PelquinTime()));
  }
  // A dialog that would not end is ended, and the test says so.
  if (++g_dial.ticks > 6000) {
    g_dial.gaveUp = true;
    PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  }
  // One second a tick, finer than in WatchDialing, because the gap between attempts is measured
  // here; a wait of 30 seconds takes about 30 ticks.
  PelquinSetTime(PelquinTime() + 1);
}

TEST_F(TermProgram, EachDialResultRedialsOrEndsTheDialog) {
  setupitems::SetNum(146, 3);
  setupitems::SetNum(147, 30);
  // The replies also set what is expected: their number is the number of dials and of attempt
  // texts. Two replies mean "1 of 3" and "2 of 3", with the third attempt left unused.
  struct Case {
    const char* name;
    std::vector<std::string> replies;  // one a dial
    int status;
  } cases[] = {
      {"busy each time", {"BUSY", "BUSY", "BUSY"}, MCR_BUSY},
      {"connect on the second", {"BUSY", "CONNECT 19200"}, MCR_CONNECT},
      {"no answer redials like busy", {"NO ANSWER", "NO ANSWER", "NO ANSWER"}, MCR_NOANSWER},
      {"an error ends it", {"ERROR"}, MCR_ERROR},
      {"another result ends it", {"VOICE"}, MCR_OTHER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends the terminal of the round before, then gives the new one a fresh simulator. Its device
    // path must be in long item 55 before Start opens the port.
    TearDown();
    sim = std::make_unique<modemsim::ModemSim>();
    // Commands without an expectation of their own are answered OK, so only the dial strings need
    // scripting.
    sim->SetDefaultReply(Result("OK"));
    setupitems::SetLong(55, sim->SlavePath().c_str());
    PelquinSetTime(1798000000);
    for (const std::string& r : c.replies) {
      if (r.rfind("CONNECT", 0) == 0)
        sim->Expect("ATM2L2X4DT5551234", {Result(r), "LOGIN: "}, Action::Connect);
      else
        sim->Expect("ATM2L2X4DT5551234", {Result(r)});
    }
    std::thread host([this, &c] {
      // Without a connection the thread ends at once, because the status is tested before the
      // wait; otherwise join would hold each failing case for 30 seconds.
      if (c.status == MCR_CONNECT && sim->WaitForReceived("alice\r", 30000)) sim->Send("\r\nPassword: ");
    });
    g_dial = DialWatch();
    const UINT timer = SetTimer(nullptr, 0, 10, WatchRedials);
    ASSERT_TRUE(Start("WORK.PQC"));
    KillTimer(nullptr, timer);
    host.join();
    EXPECT_FALSE(g_dial.gaveUp) << "the dialog did not end by itself";
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.replies.size(); ++i)
      expected.push_back(std::to_string(i + 1) + " of 3");
    EXPECT_EQ(g_dial.attempts, expected);
    // Begins with the second attempt, so a case with a single dial has no gap to check.
    for (size_t i = 1; i < g_dial.at.size(); ++i) EXPECT_GE(g_dial.at[i] - g_dial.at[i - 1], 30) << i;
    size_t dials = 0;
    for (const auto& l : sim->Lines()) dials += l == "ATM2L2X4DT5551234";
    EXPECT_EQ(dials, c.replies.size());
    EXPECT_EQ(View()->GetSettings()->Get16(termset::LastResultAt), c.status);
    // The logon ran only after the call came up.
    EXPECT_EQ(sim->Received().find("alice") != std::string::npos, c.status == MCR_CONNECT);
  }
  PelquinUseRealClock();
}

TEST_F(TermProgram, SetupScreensComeFromTheSetupLibraryByName) {
  const std::string log = std::string(std::getenv("PELQUIN_HOME")) + "/probe.log";
  std::remove(log.c_str());
  // Short item 19 names the setup library. The probe put in its place writes each entry called to
  // probe.log, which is why the log is removed first.
  setupitems::SetShort(19, "KXTERMSETUPPROBE.DLL");
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = app->Frame();
  // The starting type has to be 1, or the 2 found after the setup screen would prove nothing.
  ASSERT_EQ(View()->GetEmulator()->GetTerminalType(), 1);
  frame->SendMessage(WM_COMMAND, 32775, 0);  // Terminal setup
  frame->SendMessage(WM_COMMAND, 32814, 0);  // File Transfer setup
  // Each screen is enclosed in its own Init and DeInit, and the Terminal screen is given the
  // connection's configuration name.
  EXPECT_EQ(testenv::ReadFile(log),
            "InitSetupDlg\nDoTermSetupDlgModal Default\nDeInitSetupDlg\n"
            "InitSetupDlg\nDoXferSetupDlgModal\nDeInitSetupDlg\n");
  // The connection was opened again: the changed type took effect.
  EXPECT_EQ(View()->GetEmulator()->GetTerminalType(), 2);
  // A click on the protocol pane opens the page of the connection's protocol.
  frame->SendMessage(1127, 0, 0);
  EXPECT_NE(testenv::ReadFile(log).find("DoXferSetupDlgModalTab 1\n"), std::string::npos);
  // A missing entry or library: nothing shown, the frame usable.
  frame->SendMessage(WM_COMMAND, 40001, 0);
  setupitems::SetShort(19, "NOSUCHLIB.DLL");
  frame->SendMessage(WM_COMMAND, 32811, 0);
  EXPECT_TRUE(frame->IsWindowEnabled());
  // The busy mark must be cleared on the failing paths too; while it is set the frame ignores
  // commands such as Connection.
  EXPECT_EQ(frame->busy, 0);
  EXPECT_EQ(testenv::ReadFile(log).find("DoHost"), std::string::npos);
  setupitems::SetShort(19, "KXSTDG1.DLL");
}

// A stand-in for the script program's window: notes the codes it gets and
// the path of a script it is given; answers 6 with `g_scriptRunning`.
std::vector<int> g_scriptCodes;
std::string g_scriptPath;
int g_scriptRunning = 0;
LRESULT CALLBACK ScriptStandIn(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PQ_SCRIPTCMD) {
    g_scriptCodes.push_back(int(w));
    if (w == 5) {
      char path[260] = "";
      // The path travels in a block named by lParam and is copied out while the message is
      // handled. If the copy fails, the earlier path stays and the test comparing it fails.
      if (PqCopyBlock(l, path, sizeof path)) g_scriptPath = path;
    }
    return w == 6 ? g_scriptRunning : 0;
  }
  return DefWindowProc(h, m, w, l);
}
// The window is never shown; its title is what makes it pass for the script program. On a second
// call registering the class fails because it exists already, and the window is still created from
// it. Callers destroy the window, since commands such as Chat behave differently while a script
// program is present.
HWND MakeScriptStandIn() {
  WNDCLASS wc{};
  wc.lpfnWndProc = ScriptStandIn;
  wc.lpszClassName = "TermScriptStandIn";
  RegisterClass(&wc);
  return CreateWindow("TermScriptStandIn", PQ_SCRIPT_TITLE, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                      nullptr);
}
void CALLBACK AnswerYes(HWND, UINT, UINT, DWORD) {
  // Looks for the box on each tick and posts Yes, so one timer serves every warning raised while
  // it runs.
  if (HWND box = FindWindow(nullptr, "Warning")) PostMessage(box, WM_COMMAND, IDYES, 0);
}

TEST_F(TermProgram, ScriptsGoToTheScriptProgramOneAtATime) {
  ASSERT_TRUE(Start(""));
  HWND script = MakeScriptStandIn();
  ASSERT_NE(script, nullptr);
  CMainFrame* frame = app->Frame();
  g_scriptCodes.clear();
  g_scriptRunning = 0;
  frame->RunScript("/tmp/logon.srp");
  EXPECT_EQ(g_scriptCodes, (std::vector<int>{6, 5}));
  EXPECT_EQ(g_scriptPath, "/tmp/logon.srp");
  // One runs: asked, stopped on Yes, and no new script either way.
  g_scriptCodes.clear();
  g_scriptRunning = 1;
  const UINT timer = SetTimer(nullptr, 0, 20, AnswerYes);
  frame->RunScript("/tmp/other.srp");
  EXPECT_EQ(g_scriptCodes, (std::vector<int>{6, 4}));
  // A path too long for the block is refused, never cut.
  g_scriptCodes.clear();
  frame->RunScript(std::string(300, 'a').c_str());
  // The length is checked before anything is sent, so not even the question 6 arrives.
  EXPECT_TRUE(g_scriptCodes.empty());
  // Closing with a script running asks; Yes stops it.
  frame->SendMessage(WM_CLOSE, 0, 0);
  // The timer is kept until here because closing the frame raises the same warning.
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_scriptCodes, (std::vector<int>{6, 4}));
  DestroyWindow(script);
}

TEST_F(TermProgram, HostRunsTheHostScriptInTheScriptProgram) {
  setupitems::SetLong(42, "/tmp/host.srp");
  ASSERT_TRUE(Start(""));
  HWND script = MakeScriptStandIn();
  ASSERT_NE(script, nullptr);
  CMainFrame* frame = app->Frame();
  g_scriptCodes.clear();
  g_scriptPath.clear();
  frame->SendMessage(WM_COMMAND, ID_TERM_HOST, 0);
  // The script's path goes last, after the three codes that come before it; the order is part of
  // what is checked.
  EXPECT_EQ(g_scriptCodes, (std::vector<int>{18, 13, 7, 5}));
  EXPECT_EQ(g_scriptPath, "/tmp/host.srp");
  EXPECT_EQ(frame->hostRunning, 1);
  // Again: the host is stopped.
  g_scriptCodes.clear();
  frame->SendMessage(WM_COMMAND, ID_TERM_HOST, 0);
  // The mark is looked at only after the queued messages have run.
  testenv::PumpMessages();
  EXPECT_EQ(g_scriptCodes, (std::vector<int>{4}));
  EXPECT_EQ(frame->hostRunning, 0);
  // The script program's end clears the mark.
  frame->hostRunning = 1;
  View()->SendMessage(1357, 0, 0);
  EXPECT_EQ(frame->hostRunning, 0);
  DestroyWindow(script);
  setupitems::SetLong(42, "");
}

TEST_F(TermProgram, ChatAndKeypadComeFromTheirLibraries) {
  const std::string home = std::getenv("PELQUIN_HOME");
  const std::string log = home + "/probe.log";
  std::remove(log.c_str());
  // One attempt and no wait, so that a failed dial would end at once instead of redialling.
  setupitems::SetNum(146, 1);
  setupitems::SetNum(147, 0);
  setupitems::SetShort(52, "5559999");
  setupitems::SetShort(53, "");
  setupitems::SetShort(20, "NOSUCHKEYPAD.DLL");
  setupitems::SetShort(22, "NOSUCHCHAT.DLL");
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = app->Frame();
  // A missing library: nothing happens, the frame stays usable.
  frame->SendMessage(WM_COMMAND, ID_TERM_KEYPADDIAL, 0);
  EXPECT_TRUE(frame->IsWindowEnabled());
  EXPECT_EQ(frame->busy, 0);
  EXPECT_EQ(testenv::ReadFile(log), "");

  // The keypad's number is dialled in the dialling window, without logon.
  setupitems::SetShort(20, "KXTERMSETUPPROBE.DLL");
  // An empty entry and one with a semicolon and letters must be turned down without dialling; only
  // the plain number goes to the modem.
  struct Case {
    const char* typed;
    bool dials;
  } cases[] = {{"", false}, {"555;ATH", false}, {"5550001", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::remove(log.c_str());
    // The probe keypad takes its typed number from this file.
    testenv::WriteFile(home + "/keypad.txt", std::string(c.typed) + "\n");
    if (c.dials) sim->Expect("ATM2L2X4DT5550001", {Result("CONNECT 19200")}, Action::Connect);
    frame->SendMessage(WM_COMMAND, ID_TERM_KEYPADDIAL, 0);
    // The bracketed number is the last one dialled, offered again. It is still 5559999 in the
    // third round, because the refused entries did not replace it.
    EXPECT_EQ(testenv::ReadFile(log), "InitKeyPadDlg\nDoKeyPadModal 90 1 0 0 [5559999]\nDeInitKeyPadDlg\n");
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_EQ(frame->busy, 0);
    size_t dials = 0;
    // The simulator's lines cover the whole test, not just this round. The counts work because the
    // one case that dials comes last.
    for (const auto& l : sim->Lines()) dials += l.find("DT") != std::string::npos;
    EXPECT_EQ(dials, c.dials ? 1u : 0u);
  }
  ASSERT_TRUE(WaitFor([&] { return sim->Carrier(); }));
  EXPECT_EQ(View()->GetSettings()->Get16(termset::LastResultAt), MCR_CONNECT);
  EXPECT_EQ(sim->Received().find("alice"), std::string::npos);
  CQSETUPPROFILE p;
  char number[80] = "";
  p.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(52), number, sizeof number);
  // The number just dialled moves into item 52 and pushes the earlier one, 5559999, down to item
  // 53.
  EXPECT_STREQ(number, "5550001");
  p.GETPROFILE(static_cast<ESETUPSHORTSTRITEMS>(53), number, sizeof number);
  EXPECT_STREQ(number, "5559999");
  // Connected: the chat library stays loaded until its window says it
  // closed; with a script program, Chat is the script program's.
  std::remove(log.c_str());
  frame->SendMessage(WM_COMMAND, ID_TERM_CHAT, 0);  // no such library
  EXPECT_EQ(frame->chatLibrary, nullptr);
  EXPECT_TRUE(frame->IsWindowEnabled());
  setupitems::SetShort(22, "KXTERMSETUPPROBE.DLL");
  frame->SendMessage(WM_COMMAND, ID_TERM_CHAT, 0);
  EXPECT_NE(frame->chatLibrary, nullptr);
  frame->SendMessage(WM_COMMAND, ID_TERM_CHAT, 0);  // open already
  // The second Chat command adds no line: with the window open the library is neither loaded nor
  // started again.
  EXPECT_EQ(testenv::ReadFile(log), "InitChatWnd\nDoChatWndShow frame port 1 1\n");
  EXPECT_EQ(frame->SendMessage(1224, 0, 0), 0);
  EXPECT_EQ(frame->chatLibrary, nullptr);
  // The window's closing message comes a second time, after the library was released; the log must
  // show a single DeInit.
  EXPECT_EQ(frame->SendMessage(1224, 0, 0), 0);
  EXPECT_EQ(testenv::ReadFile(log), "InitChatWnd\nDoChatWndShow frame port 1 1\nDeInitChatWnd\n");

  HWND script = MakeScriptStandIn();
  g_scriptCodes.clear();
  frame->SendMessage(WM_COMMAND, ID_TERM_CHAT, 0);
  EXPECT_EQ(g_scriptCodes, (std::vector<int>{10}));
  EXPECT_EQ(frame->chatLibrary, nullptr);
  DestroyWindow(script);
  setupitems::SetShort(20, "KXKEYP1.DLL");
  setupitems::SetShort(22, "KXCHAT1.DLL");
}

TEST_F(TermProgram, LocationAndPortRunTheirDialogLibraries) {
  setupitems::SetLong(22, "");
  setupitems::SetNum(4, 0);
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = app->Frame();
  {
    testenv::ModalStep step([] {
      HWND dlg = FindWindow(nullptr, "Dialing Location");
      // A fatal check inside the lambda leaves only the lambda. The test itself goes on, reports
      // the failure, and ran() says whether the step was reached.
      ASSERT_NE(dlg, nullptr);
      SetDlgItemText(dlg, 1001, "Office");
      PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, ID_TERM_LOCATION, 0);
    EXPECT_TRUE(step.ran());
  }
  CQSETUPPROFILE p;
  char text[300] = "";
  p.GETPROFILE(ELONG_LOCATIONPATH, text, sizeof text);
  EXPECT_NE(testenv::ReadFile(text).find("Office"), std::string::npos) << text;

  // The port chosen is taken at once.
  auto sim2 = std::make_unique<modemsim::ModemSim>();
  // The port is fetched first so that the change starts from an open device and not from none.
  GFSERIAL* before = app->GetPort();
  ASSERT_NE(before, nullptr);
  {
    testenv::ModalStep step([&] {
      HWND dlg = FindWindow(nullptr, "Port");
      ASSERT_NE(dlg, nullptr);
      SetDlgItemText(dlg, 1200, sim2->SlavePath().c_str());
      PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, ID_TERM_PORT, 0);
    EXPECT_TRUE(step.ran());
  }
  p.GETPROFILE(ELONG_COMMPORT, text, sizeof text);
  EXPECT_EQ(std::string(text), sim2->SlavePath());
  ASSERT_NE(app->GetPort(), nullptr);
  EXPECT_TRUE(frame->IsWindowEnabled());
  EXPECT_EQ(frame->busy, 0);
  // The new device carries the next dial.
  sim2->Expect("ATA", {Result("CONNECT 19200")}, Action::Connect);
  View()->SendMessage(WM_COMMAND, ID_TERM_ANSWER, 0);
  // Carrier on the second simulator is the proof that ATA went out through the newly chosen
  // device.
  EXPECT_TRUE(WaitFor([&] { return sim2->Carrier(); }));
  View()->SendMessage(WM_COMMAND, ID_TERM_HANGUP, 0);

  // A dialog library that cannot be loaded leaves the frame usable.
  setupitems::SetShort(23, "NOSUCHCOM.DLL");
  setupitems::SetShort(12, "NOSUCHLOC.DLL");
  frame->SendMessage(WM_COMMAND, ID_TERM_PORT, 0);
  frame->SendMessage(WM_COMMAND, ID_TERM_LOCATION, 0);
  EXPECT_TRUE(frame->IsWindowEnabled());
  EXPECT_EQ(frame->busy, 0);
  setupitems::SetShort(23, "KXCOMDG1.DLL");
  setupitems::SetShort(12, "KXLOCDG1.DLL");
  // The terminal is ended before the second simulator goes away, as it still has that simulator's
  // device open.
  TearDown();
  sim2.reset();
  setupitems::SetLong(22, "");
}

TEST_F(TermProgram, TheFrameKeepsTheSizeTheGridNeedsWithItsBars) {
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = app->Frame();
  // What the frame adds around the grid: both side borders and the scroll bar across, and the
  // caption and menu as well in height.
  const int extraW = 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXHTHUMB);
  const int extraH = 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) +
                     GetSystemMetrics(SM_CYVTHUMB);
  // The last column is the sum of the bars shown: toolbar 22, or 36 with large buttons, status bar
  // 16, command bar 32. All of them with large buttons give 36 + 16 + 32 = 84.
  struct Case {
    int large, toolbar, status, commandBar, bars;
  } cases[] = {
      {0, 0, 0, 0, 0},  {0, 1, 0, 0, 22}, {1, 1, 0, 0, 36}, {0, 0, 1, 0, 16},
      {0, 0, 0, 1, 32}, {1, 1, 1, 1, 84}, {0, 1, 1, 1, 70},
  };
  for (const Case& c : cases) {
    frame->viewFlags[1] = c.large;
    frame->viewFlags[2] = c.toolbar;
    frame->viewFlags[3] = c.status;
    frame->viewFlags[5] = c.commandBar;
    EXPECT_EQ(frame->BarsHeight(), c.bars);
    WINDOWPOS pos{};
    pos.hwnd = frame->m_hWnd;
    pos.cx = 700;
    pos.cy = 500;
    // The handler changes the structure in place, so the size it settled on is read from pos
    // afterwards.
    frame->SendMessage(WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
    // 80 x 25 cells of 8 x 20 pixels fit 700 x 500, and the frame around them.
    EXPECT_EQ(pos.cx, 640 + extraW) << c.bars;
    EXPECT_EQ(pos.cy, 500 + extraH + c.bars) << c.bars;
  }
}


// The Connection dialog answered from a timer: entry `g_pick` selected (-1
// for none), then Connect.
int g_pick = 0;
// Counts ticks that found the dialog visible, not dialogs, so the tests ask for at least one, or
// for none.
int g_dialogSeen = 0;
void CALLBACK PickConnection(HWND, UINT, UINT, DWORD) {
  HWND dlg = FindWindow(nullptr, "Connection");
  if (!dlg || !IsWindowVisible(dlg)) return;
  ++g_dialogSeen;
  // An index of -1 clears the selection, which makes Connect arrive with nothing chosen.
  SendDlgItemMessage(dlg, IDC_CONNECTION_LIST, CB_SETCURSEL, WPARAM(g_pick), 0);
  PostMessage(dlg, WM_COMMAND, IDOK, 0);
}

TEST_F(TermProgram, TheConnectionDialogOpensOnlyTheChosenConnection) {
  // The second connection is saved before Start so that the list can offer it, and with auto dial
  // off so that opening it does not call.
  CQTERMSETTINGS other(JOINPATH(Suite().c_str(), "OTHER.PQC").c_str());
  other.LOAD(1);
  other.SetText(termset::NameAt, termset::NameSize, "Other");
  other.Set16(termset::AutoDialAt, 0);
  ASSERT_EQ(other.SAVE(0), 1);
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = app->Frame();
  const std::string before = View()->GetSettings()->Path();
  ASSERT_EQ(before.find("OTHER"), std::string::npos);
  struct Case {
    int pick;
    bool opensOther;
  } cases[] = {{-1, false}, {1, true}};  // after the default connection the terminal made
  for (const Case& c : cases) {
    g_pick = c.pick;
    g_dialogSeen = 0;
    // Kept to compare pointers: the same emulator afterwards means that the connection was left
    // alone.
    const CTermEmulator* emulator = View()->GetEmulator();
    const UINT timer = SetTimer(nullptr, 0, 20, PickConnection);
    frame->SendMessage(WM_COMMAND, ID_TERM_CONNECTION, 0);
    KillTimer(nullptr, timer);
    EXPECT_GE(g_dialogSeen, 1);
    const std::string now = View()->GetSettings()->Path();
    EXPECT_EQ(now.find("OTHER.PQC") != std::string::npos, c.opensOther) << c.pick << " " << now;
    if (!c.opensOther) {
      EXPECT_EQ(now, before);
      EXPECT_EQ(View()->GetEmulator(), emulator);  // nothing was opened again
    }
    EXPECT_EQ(frame->busy, 0);
    EXPECT_TRUE(frame->IsWindowEnabled());
  }
  // A choice while the frame is busy is ignored.
  frame->busy = 1;
  g_dialogSeen = 0;
  const UINT timer = SetTimer(nullptr, 0, 20, PickConnection);
  frame->SendMessage(WM_COMMAND, ID_TERM_CONNECTION, 0);
  testenv::PumpMessages();
  KillTimer(nullptr, timer);
  // The timer ran while the queue was emptied, so a count of 0 shows that the dialog never opened.
  EXPECT_EQ(g_dialogSeen, 0);
  frame->busy = 0;
}


TEST_F(TermProgram, TheToolbarListOpensTheChosenConnectionAndShowsTheOpenOne) {
  CQTERMSETTINGS other(JOINPATH(Suite().c_str(), "OTHER.PQC").c_str());
  other.LOAD(1);
  other.SetText(termset::NameAt, termset::NameSize, "Other");
  other.Set16(termset::AutoDialAt, 0);
  ASSERT_EQ(other.SAVE(0), 1);
  CQTERMSETTINGS work(JOINPATH(Suite().c_str(), "WORK.PQC").c_str());
  work.LOAD(1);
  work.Set16(termset::AutoDialAt, 0);  // opened, not dialled
  ASSERT_EQ(work.SAVE(0), 1);
  setupitems::SetShort(48, "0 0 1 0 0 0");
  ASSERT_TRUE(Start(""));
  CMainFrame* frame = app->Frame();
  ASSERT_TRUE(frame->toolBar.m_hWnd);
  EXPECT_TRUE(frame->toolBar.IsWindowVisible());
  // 14 buttons; place 1 is the list's 200-pixel place, 2 a 12-pixel gap.
  const UINT ids[14] = {0, 55, 0, 32820, 32821, 0, 32774, 32789, 0, 32825, 32812, 32823, 0, 32796};
  // Places with id 0 are separators, and id 55 is the place the list covers.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(frame->toolBar.GetItemID(i), ids[i]) << i;
  CRect place, gap;
  frame->toolBar.GetItemRect(1, &place);
  frame->toolBar.GetItemRect(2, &gap);
  EXPECT_EQ(place.Width(), 200);
  EXPECT_EQ(gap.Width(), 12);
  CConnectionCombo& list = frame->connectionList;
  ASSERT_TRUE(list.m_hWnd);
  EXPECT_EQ(::GetParent(list.m_hWnd), frame->toolBar.m_hWnd);
  EXPECT_EQ(list.GetDlgCtrlID(), 55);
  ASSERT_EQ(list.GetCount(), 3);  // with the default connection the terminal made at start
  // The row's item data, not the row number, leads to its entry, so the lookup holds whatever
  // order the rows are in.
  EXPECT_EQ(list.Entry(list.GetItemData(0))->Name(), "Default");
  EXPECT_EQ(list.Entry(list.GetItemData(1))->Name(), "Other");
  EXPECT_EQ(list.GetItemHeight(0), 36);

  // The order of the cases matters: the one with nothing selected follows OTHER.PQC and expects
  // that connection to stay open.
  struct Case {
    int pick;  // -1: nothing selected
    const char* opens;
  } cases[] = {{1, "OTHER.PQC"}, {-1, "OTHER.PQC"}, {2, "WORK.PQC"}};
  for (const Case& c : cases) {
    list.SetCurSel(c.pick);
    // Setting the selection from code sends no CBN_SELCHANGE, so the notice is sent by hand to the
    // toolbar, the list's parent.
    frame->toolBar.SendMessage(WM_COMMAND, 55, MAKELPARAM(HandleValue(list.m_hWnd), CBN_SELCHANGE));
    const std::string now = View()->GetSettings()->Path();
    EXPECT_NE(now.find(c.opens), std::string::npos) << c.pick << " " << now;
    // The list shows the open connection again.
    const int shown = list.GetCurSel();
    ASSERT_GE(shown, 0) << c.pick;
    EXPECT_EQ(list.Entry(list.GetItemData(shown))->Path(), now);
    EXPECT_EQ(frame->busy, 0);
  }
  // Ignored while busy.
  frame->busy = 1;
  list.SetCurSel(0);
  frame->toolBar.SendMessage(WM_COMMAND, 55, MAKELPARAM(HandleValue(list.m_hWnd), CBN_SELCHANGE));
  EXPECT_NE(View()->GetSettings()->Path().find("WORK.PQC"), std::string::npos);
  frame->busy = 0;
  // Large buttons recreate the list (entries loaded again).
  frame->SendMessage(WM_COMMAND, ID_VIEW_LARGEBUTTONS, 0);
  EXPECT_EQ(frame->largeApplied, 1);
  ASSERT_TRUE(frame->connectionList.m_hWnd);
  EXPECT_EQ(frame->connectionList.GetCount(), 3);
}


// In the mail library's dialog: a recipient, then Send.
void AddressAndSend() {
  HWND dlg = FindWindow(nullptr, "Send Mail");
  SetDlgItemText(dlg, 101, "ann@example.org");
  // Sent, not posted, so the transport has finished when the step returns and the test may read
  // what it wrote.
  SendMessage(dlg, WM_COMMAND, IDOK, 0);
}

// The screen mailed through the mail library and a recording transport: the
// note parses as MIME with the screen's export as its text/plain body.
TEST_F(TermProgram, MailSendsTheScreenAsTheNoteAndSaysAFailedSend) {
  const std::string out = testenv::MakeTempDir("termmail");
  // The transport is a command line: the recorder program followed by the folder in which it
  // leaves the message.
  const std::string transport = testenv::BinDir() + "/mapi_recorder " + out;
  WriteProfileString("Mail", "Transport", transport.c_str());
  WriteProfileString("Mail", "Mapi", "0");
  ASSERT_TRUE(Start(""));
  CTermEmulator* e = View()->GetEmulator();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->MailAvailable(), 0);  // Mapi=0: both commands disabled
  // Changed while the terminal runs: the setting is looked up at each question, not kept from the
  // start.
  WriteProfileString("Mail", "Mapi", "1");
  EXPECT_NE(e->MailAvailable(), 0);
  // The length is 10 + 2 + 10 = 22 bytes, without the closing zero.
  e->ReceiveBytes("Hello mail\r\nsecond row", 22);
  std::string exported;
  {
    HGLOBAL h = View()->GetEmulator()->GetDisplay()->ExportText(1);
    ASSERT_NE(h, nullptr);
    const char* t = static_cast<const char*>(GlobalLock(h));
    // The length is bounded by the size of the block, so a text without a closing zero is not read
    // past its end. The handle belongs to the caller, which frees it below.
    exported.assign(t, strnlen(t, GlobalSize(h)));
    GlobalUnlock(h);
    GlobalFree(h);
  }
  testenv::ModalStep step(AddressAndSend);
  View()->SendMessage(WM_COMMAND, ID_SCREEN_MAIL, 0);
  ASSERT_TRUE(step.ran());
  // Python's own parser serves as an independent reader: it undoes the transfer encoding and
  // prints the first text/plain part.
  const char* parse = R"(
import email, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'))
for part in m.walk():
    if part.get_content_type() == 'text/plain':
        sys.stdout.write(part.get_payload(decode=True).decode('latin-1'))
        break
)";
  std::string body;
  testenv::Run({"python3", "-c", parse, out + "/message"}, &body);
  // Takes out carriage returns and trailing blanks and newlines, so that mail line endings do not
  // count as a difference in the text.
  auto lines = [](std::string t) {
    std::string r;
    for (char c : t)
      if (c != '\r') r += c;
    while (!r.empty() && (r.back() == '\n' || r.back() == ' ')) r.pop_back();
    return r;
  };
  EXPECT_NE(exported.find("Hello mail"), std::string::npos);
  EXPECT_EQ(lines(body), lines(exported));

  // A transport that fails: said once; a cancel says nothing.
  WriteProfileString("Mail", "Transport", (transport + " --exit 1").c_str());
  PelquinSetMessageBoxAnswer(IDOK);
  testenv::ModalStep failing(AddressAndSend);
  View()->SendMessage(WM_COMMAND, ID_SCREEN_MAIL, 0);
  EXPECT_TRUE(failing.ran());
  std::string text;
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_EQ(text, "The mail could not be sent.");
  // The sentinel replaces the failure text as the last box; finding it again after the cancel
  // shows that no message was raised.
  PelquinSetMessageBoxAnswer(IDOK);
  MessageBox(nullptr, "sentinel", "test", MB_OK);
  testenv::ModalStep cancel([] { SendMessage(FindWindow(nullptr, "Send Mail"), WM_COMMAND, IDCANCEL, 0); });
  View()->SendMessage(WM_COMMAND, ID_SCROLLBACK_MAIL, 0);
  EXPECT_TRUE(cancel.ran());
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_EQ(text, "sentinel");

  // No mail library: said, nothing called through a missing entry.
  const char* bin = std::getenv("PELQUIN_BIN");
  // Copied before setenv, which may invalidate the string getenv returned. The pointer is used
  // later only to tell whether the variable was set.
  const std::string keptBin = bin ? bin : "";
  // An empty folder in place of the program folder, so the mail library cannot be found.
  setenv("PELQUIN_BIN", testenv::MakeTempDir("nomail").c_str(), 1);
  PelquinSetMessageBoxAnswer(IDOK);
  View()->SendMessage(WM_COMMAND, ID_SCREEN_MAIL, 0);
  if (bin)
    setenv("PELQUIN_BIN", keptBin.c_str(), 1);
  else
    unsetenv("PELQUIN_BIN");
  PelquinLastMessageBox(&text, nullptr, nullptr);
  EXPECT_EQ(text, "MAPI DLL Load Error");
  EXPECT_TRUE(View()->IsWindowEnabled());
  // The box answer and the Mapi switch are put back, as both outlast this test.
  PelquinSetMessageBoxAnswer(0);
  WriteProfileString("Mail", "Mapi", "0");
}

}  // namespace
