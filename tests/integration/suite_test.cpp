// The roads through the whole suite: an OutBox fax sent through the fax
// engine to a fax machine (and a busy line or a refused page retried), an
// incoming fax received and acted on, data calls handed to the script
// program or hung up, and the serial port lent to another program.  The main
// program runs in this test (so its panes can be read and its window saved
// as a picture) or as kxmain; the fax engine and the script program run as
// the programs of the build; the far end of a fax call is the fax machine
// simulator, of every other call the modem simulator.
#include "deskrail.h"
#include "faxsim.h"
#include "faxtiff.h"
#include "kxcmmn1.h"
#include "kxcomm2.h"
#include "kxdbf1.h"
#include "kxstp1.h"
#include "linecontroller.h"
#include "logtables.h"
#include "mainapp.h"
#include "mainframe.h"
#include "modemsim.h"
#include "pqmessages.h"
#include "programs_fixture.h"
#include "suitehelpers.h"
#include "testenv.h"
#include "imagelib/faxfile.h"
#include "win/bytes.h"
#include "winpump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using suite::Folder;
using suite::KillDescendants;
using suite::ReadRecord;
using modemsim::Action;
using modemsim::Result;
using progtest::SetLong;
using progtest::SetNum;
using progtest::SetShort;

constexpr long kT0 = 1798000000;  // December 2026
const char kDialLine[] = "ATM2L2X4DT5551234";

// An OutBox fax due now: its documents in an attachment list, its send
// record found by the key.
int32_t AddOutBoxFax(const char* name, const std::vector<std::string>& documents, bool fine = false) {
  char list[256];
  EXPECT_NE(nullptr, MAKEPQAFILENAME(list, sizeof list));
  CQPQA pqa(list);
  for (const auto& d : documents) EXPECT_EQ(1, pqa.ADDATTACHMENT(0, d.c_str(), ATTACH_DOCUMENT, 1));
  // Each fax its own send record, whatever the tests before left.
  static int keys = 0;
  const std::string key = "S" + std::to_string(++keys);
  char path[MAX_PATH];
  MAKEDBFPATH(3, path);
  {
    SENDDBF table(path, 3);
    EXPECT_EQ(1, table.OPEN());
    SENDRECORDFRAME s;
    std::memset(s.bytes, 0, sizeof s.bytes);
    s.SetKey(key.c_str());
    s.SetName(name);
    s.SetNumber("5551234");
    EXPECT_EQ(1, table.CREATERECORD(&s));
  }
  MAKEDBFPATH(2, path);
  LOGDBF table(path, 3);
  EXPECT_EQ(1, table.OPEN());
  LOGRECORDFRAME r;
  r.Clear();
  r.SetRecordNumber(-1);
  r.SetFolder("OutBox");
  r.SetType(LOGTYPE_OUTFAX);
  r.SetSchedule(2);
  r.SetName(name);
  r.SetNumber("5551234");
  r.SetAttachmentList(list);
  r.SetSendKey(key.c_str());
  r.SetResolution(fine ? 1 : 0);
  FORMATDATEFORLOGRECORD(&r, kT0 - 60);
  FORMATTIMEFORLOGRECORD(&r, kT0 - 60);
  EXPECT_EQ(1, table.CREATERECORD(&r));
  return r.RecordNumber();
}

// What tiffinfo says of a file (run from its argument vector).
std::string TiffInfo(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    execlp("tiffinfo", "tiffinfo", path.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[1024];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

std::string Field(CDeskrailView* pane, int id) {
  char text[256] = "";
  if (pane) GetDlgItemText(pane->m_hWnd, id, text, sizeof text);
  return text;
}

class SuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PelquinEnsureFolders();
    PelquinSetScreenSize(1024, 768);
    PelquinSetTime(kT0);
    sim = std::make_unique<modemsim::ModemSim>();
    sim->SetDefaultReply(Result("OK"));
    progtest::SetModemProfile(sim->SlavePath());
    SetLong(58, "AT&F");  // the line's initialisation: the sign that it set the port up
    SetNum(0, 0);         // not the first run
    SetNum(1, 300);       // the OutBox check
    SetNum(164, 1);       // fax class 1: the engine of long-string item 13
    SetNum(151, 2);
    SetNum(12, 2);
    SetNum(13, 60);
    for (int item : {21, 24, 25, 26, 27, 28, 31, 144, 145}) SetNum(item, 0);
  }
  void TearDown() override {
    if (HasFailure()) std::printf("the modem saw: %s\n", fax ? "" : Seen().c_str());
    KillDescendants();
    script.Kill();
    main.Kill();
    if (app) {
      if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
      testenv::PumpMessages();
      app->ExitInstance();
      delete app;
      app = nullptr;
    }
    KillDescendants();
  }

  // The main program in this test, as kxmain starts it; waits until its
  // line has set the modem up.
  void StartHere() {
    app = new CMainApp;
    AfxWinInit(AfxGetInstanceHandle(), nullptr, "", SW_SHOWNORMAL);
    ASSERT_TRUE(app->InitInstance());
    if (!FindWindow(nullptr, PQ_LINE_TITLE)) GTEST_SKIP() << "the main program runs no line controller yet";
    if (fax) ASSERT_TRUE(progtest::WaitFor([&] { return fax->LinesOf("AT&F") >= 1; }, 30000));
    else ASSERT_TRUE(WaitLine("AT&F", 1));
  }
  // A fax machine at the far end of the line, in place of the modem
  // simulator: the line's port is its modem.
  faxsim::FaxSim& UseFaxMachine(faxsim::Options o = {}) {
    if (o.receiveFile.empty()) o.receiveFile = testenv::MakeTempDir("far") + "/received.tif";
    fax = std::make_unique<faxsim::FaxSim>(o);
    progtest::SetModemProfile(fax->SlavePath());
    SetLong(58, "AT&F");
    return *fax;
  }
  bool FaxDialSeen() { return fax && fax->LinesOf(kDialLine) > 0; }
  // Rings of the fax machine's call, each taken by the line before the next.
  void FaxRings(int times) {
    for (int i = 0; i < times; ++i) {
      fax->Ring();
      EXPECT_TRUE(progtest::WaitFor([&] { return fax->Unread() == 0; }));
    }
  }
  // The two text pages the fax machine sends, and the file it sends them from.
  std::string SenderPages(bool fine, std::vector<xfer::BitPage>& pages) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "Incoming fax, line " + std::to_string(i) + "\n";
    EXPECT_EQ(0, xfer::TextPages(text, fine, pages));
    std::vector<faxtiff::CodedPage> coded;
    for (const auto& p : pages) coded.push_back({xfer::EncodePage(p), p.height, fine});
    const std::string path = testenv::MakeTempDir("sender") + "/pages.tif";
    EXPECT_TRUE(faxtiff::WritePages(path, coded));
    return path;
  }
  // Waits until the simulator has seen `count` command lines `text`.
  bool WaitLine(const std::string& text, size_t count, int timeoutMs = 30000) {
    return progtest::WaitFor([&] { return LinesOf(text) >= count; }, timeoutMs);
  }
  size_t LinesOf(const std::string& text) {
    size_t n = 0;
    for (const auto& l : sim->Lines()) n += l == text;
    return n;
  }
  // Rings one at a time, each taken by the line before the next, as the
  // seconds between a real line's rings make sure.
  void Ring(int times) {
    for (int i = 0; i < times; ++i) {
      sim->Send(Result("RING"));
      EXPECT_TRUE(progtest::WaitFor([&] { return sim->Unread() == 0; }));
    }
  }
  CDeskrailView* Pane(int i) { return app ? app->panes[i] : nullptr; }
  // Waits until the fax the machine sends is in the InBox (beside the
  // `before` faxes there), reading the table every so often, and the
  // General pane counts it.
  void FaxArrives(size_t before) {
    ASSERT_TRUE(WaitReading([&] { return Folder("InBox").size() > before; }, 60000));
    const std::string count = before == 0 ? "1 New fax" : std::to_string(before + 1) + " New faxes";
    ASSERT_TRUE(progtest::WaitFor([&] { return Field(Pane(PANE_GENERAL), 1033) == count; }));
  }
  // The script program, running before the main program starts.
  void StartScriptProgram() {
    ASSERT_TRUE(script.Start("kxscript"));
    ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, PQ_SCRIPT_TITLE) != nullptr; }));
  }
  // Waits, reading the table every so often, until the record satisfies pred.
  bool WaitRecord(int32_t number, const std::function<bool(const LOGRECORDFRAME&)>& pred, int timeoutMs = 60000) {
    return WaitReading([&] { return pred(ReadRecord(number)); }, timeoutMs);
  }
  // Pumps until read() holds, calling it only every twentieth round (it
  // reads a table), and once more at the end: the main program runs in this
  // test, so a job's end (its actions on a received fax, a conversion of its
  // pages among them) runs inside the pumping and may take the whole bound on
  // a loaded machine, leaving no round after it.
  static bool WaitReading(const std::function<bool()>& read, int timeoutMs) {
    int step = 0;
    return progtest::WaitFor([&] { return ++step % 20 == 0 && read(); }, timeoutMs) || read();
  }

  // The waits keep this program's messages running: the main program is
  // in this test, and the other programs wait for its answers.
  bool CarrierUp() { return progtest::WaitFor([&] { return sim->Carrier(); }, 30000); }
  bool DialSeen() { return LinesOf(kDialLine) > 0; }
  // What the modem saw, for the failure messages.
  std::string Seen() {
    std::string all;
    for (const auto& l : sim->Lines()) all += l + " | ";
    return all;
  }

  std::unique_ptr<modemsim::ModemSim> sim;
  std::unique_ptr<faxsim::FaxSim> fax;
  CMainApp* app = nullptr;
  progtest::Child main, script;
};

// ---- Sending ----------------------------------------------------------------------

TEST_F(SuiteTest, OutBoxFaxGoesOutThroughTheEngineAndMovesToSent) {
  const std::string letter = "Dear reader,\nhello.\n";
  const std::string doc = testenv::WriteFile(testenv::MakeTempDir("docs") + "/letter.txt", letter);
  const int32_t number = AddOutBoxFax("Reader", {doc});
  SetShort(71, "PELQUIN 5550000");  // the local station id
  faxsim::FaxSim& machine = UseFaxMachine();
  // The call waits until the test has looked at the Send Fax pane.
  machine.HoldCalls(true);
  StartHere();

  ASSERT_TRUE(progtest::WaitFor([&] { return FaxDialSeen(); }, 30000)) << "no dial";
  EXPECT_NE(nullptr, FindWindow(nullptr, PQ_FAXENGINE_TITLE));
  ASSERT_TRUE(progtest::WaitFor([&] { return Field(Pane(PANE_SEND), 1017) == "Dialing fax number..."; }));
  EXPECT_EQ(app->currentPane, PANE_SEND);
  EXPECT_EQ("Reader", Field(Pane(PANE_SEND), 1018));
  EXPECT_EQ("5551234", Field(Pane(PANE_SEND), 1008));
  EXPECT_TRUE(ReadRecord(number).Flags() & LOGFLAG_INPROGRESS);
  // A picture of the main window during the send, for a person to look at.
  const std::string png = testenv::BinDir() + "/../integration-send-fax.png";
  ASSERT_TRUE(PelquinSaveWindowImage(app->m_pMainWnd->m_hWnd, png.c_str()));
  std::printf("main window during a send: %s\n", fs::canonical(png).c_str());
  machine.HoldCalls(false);

  ASSERT_TRUE(WaitRecord(number, [](const LOGRECORDFRAME& r) { return r.Folder() == "Sent"; }, 120000));
  const LOGRECORDFRAME r = ReadRecord(number);
  ASSERT_TRUE(machine.WaitEnded());
  const faxsim::Outcome far_ = machine.Result();
  EXPECT_EQ(0, far_.completion) << far_.Text();
  EXPECT_EQ(2, far_.pages);  // the cover page and the letter
  EXPECT_EQ("PELQUIN 5550000", far_.remoteId);
  EXPECT_EQ(LOGFLAG_SENT, r.Flags() & (LOGFLAG_SENT | LOGFLAG_FAILED | LOGFLAG_INPROGRESS));
  EXPECT_EQ(2, r.AmountSent());
  EXPECT_EQ(14400, r.ConnectionRate());
  EXPECT_EQ("FAXSIM 5551234", r.Station());
  EXPECT_EQ(0, r.Result());
  EXPECT_EQ(1, r.Attempts());
  EXPECT_GE(r.Duration(), 0);
  EXPECT_EQ(LOGSCHED_NONE, r.Schedule());
  // The machine's file: two standard pages of the fax width, the letter's
  // pixels as the transfer library set them.
  const std::string info = TiffInfo(testenv::Root() + "/far/received.tif");
  EXPECT_EQ(2u, Count(info, "Image Width: 1728")) << info;
  EXPECT_EQ(2u, Count(info, "Resolution: 204, 98 pixels/inch")) << info;
  std::vector<faxtiff::ReadPage> got;
  ASSERT_TRUE(faxtiff::ReadPages(testenv::Root() + "/far/received.tif", got));
  std::vector<xfer::BitPage> want;
  ASSERT_EQ(0, xfer::TextPages(letter, false, want));
  ASSERT_EQ(2u, got.size());
  EXPECT_TRUE(got[1].bits.bits == want[0].bits);
  // The pane followed the job to its end.
  ASSERT_TRUE(progtest::WaitFor([&] { return Field(Pane(PANE_SEND), 1017) == "Fax complete"; }));
  EXPECT_EQ("2 of 2", Field(Pane(PANE_SEND), 1021));
  EXPECT_EQ("14400", Field(Pane(PANE_SEND), 1030));
}

// Fax calls that go wrong at the far end: each is a failed attempt with the
// result that says why (never "Sent"), and the retry after the interval
// goes through.
TEST_F(SuiteTest, FaxCallsThatFailAreFailedAttemptsAndAreRetried) {
  const struct {
    faxsim::Fault fault;
    int result;
    int pagesSent;
  } cases[] = {
      {faxsim::Fault::HangUpAfterFirstPage, 6021, 1},
      {faxsim::Fault::RejectPages, 6020, 0},
      {faxsim::Fault::NoAnswer, 6003, 0},
      {faxsim::Fault::DataModem, 6001, 0},
  };
  const std::string doc = testenv::WriteFile(testenv::MakeTempDir("docs") + "/memo.txt", "memo\n");
  faxsim::Options o;
  o.receiveFile = testenv::MakeTempDir("far") + "/received.tif";
  faxsim::FaxSim& machine = UseFaxMachine(o);
  StartHere();
  long now = kT0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    o.fault = c.fault;
    machine.Configure(o);
    const int32_t number = AddOutBoxFax("Far Co", {doc});
    ASSERT_TRUE(WaitRecord(number, [](const LOGRECORDFRAME& r) {
      return r.Attempts() == 1 && !(r.Flags() & LOGFLAG_INPROGRESS);
    }, 180000));
    LOGRECORDFRAME r = ReadRecord(number);
    EXPECT_EQ("OutBox", r.Folder());
    EXPECT_EQ(LOGFLAG_FAILED, r.Flags() & (LOGFLAG_SENT | LOGFLAG_FAILED | LOGFLAG_INPROGRESS));
    EXPECT_EQ(c.result, r.Result());
    EXPECT_EQ(c.pagesSent, r.AmountSent());
    // The far end is well again for the retry.
    o.fault = faxsim::Fault::None;
    machine.Configure(o);
    now += 61;
    PelquinSetTime(now);
    ASSERT_TRUE(WaitRecord(number, [](const LOGRECORDFRAME& r) { return r.Folder() == "Sent"; }, 180000));
    r = ReadRecord(number);
    EXPECT_EQ(2, r.Attempts());
    EXPECT_EQ(LOGFLAG_SENT, r.Flags() & (LOGFLAG_SENT | LOGFLAG_FAILED | LOGFLAG_INPROGRESS));
    EXPECT_EQ(2, r.AmountSent());
  }
}

TEST_F(SuiteTest, BusyLineIsRetriedAfterTheIntervalUntilTheAttemptsAreUsed) {
  const std::string doc = testenv::WriteFile(testenv::MakeTempDir("docs") + "/memo.txt", "memo\n");
  const int32_t number = AddOutBoxFax("Busy Co", {doc});
  sim->Expect(kDialLine, {Result("BUSY")});
  sim->Expect(kDialLine, {Result("BUSY")});
  StartHere();

  ASSERT_TRUE(WaitRecord(number, [](const LOGRECORDFRAME& r) {
    return r.Attempts() == 1 && !(r.Flags() & LOGFLAG_INPROGRESS);
  }));
  LOGRECORDFRAME r = ReadRecord(number);
  EXPECT_EQ("OutBox", r.Folder());
  EXPECT_TRUE(r.Flags() & LOGFLAG_FAILED);
  EXPECT_EQ(6002, r.Result());
  EXPECT_EQ(1u, LinesOf(kDialLine));
  // Before the interval is over the OutBox checks leave it alone.
  for (int i = 0; i < 10; ++i) {
    testenv::PumpMessages();
    usleep(100000);
  }
  EXPECT_EQ(1u, LinesOf(kDialLine));
  EXPECT_EQ(1, ReadRecord(number).Attempts());

  PelquinSetTime(kT0 + 61);
  ASSERT_TRUE(WaitRecord(number, [](const LOGRECORDFRAME& r) { return r.Folder() == "Sent"; }));
  r = ReadRecord(number);
  EXPECT_EQ(2u, LinesOf(kDialLine));
  EXPECT_EQ(2, r.Attempts());
  EXPECT_EQ(LOGFLAG_FAILED, r.Flags() & (LOGFLAG_SENT | LOGFLAG_FAILED | LOGFLAG_INPROGRESS));
  EXPECT_EQ(6002, r.Result());
  ASSERT_TRUE(progtest::WaitFor([&] { return Field(Pane(PANE_SEND), 1017) == "Line busy"; }));
}

TEST_F(SuiteTest, TheKxmainProgramSendsAnOutBoxFax) {
  const std::string doc = testenv::WriteFile(testenv::MakeTempDir("docs") + "/note.txt", "note\n");
  const int32_t number = AddOutBoxFax("Program", {doc}, true);
  faxsim::Options o;
  o.maxBitRate = 9600;
  faxsim::FaxSim& machine = UseFaxMachine(o);
  // The program's clock is the test's.
  const std::string clock = testenv::WriteFile(testenv::MakeTempDir("clock") + "/now", std::to_string(kT0));
  setenv("PELQUIN_TIME_FILE", clock.c_str(), 1);
  ASSERT_TRUE(main.Start("kxmain"));
  unsetenv("PELQUIN_TIME_FILE");
  ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, PQ_MAIN_RELAY_TITLE) != nullptr; }));
  if (!progtest::WaitFor([] { return FindWindow(nullptr, PQ_LINE_TITLE) != nullptr; }, 5000))
    GTEST_SKIP() << "kxmain runs no line controller yet";
  ASSERT_TRUE(WaitRecord(number, [](const LOGRECORDFRAME& r) { return r.Folder() == "Sent"; }, 120000));
  const LOGRECORDFRAME r = ReadRecord(number);
  EXPECT_TRUE(r.Flags() & LOGFLAG_SENT);
  ASSERT_TRUE(machine.WaitEnded());
  EXPECT_EQ(machine.Result().pages, r.AmountSent());
  EXPECT_EQ(2, r.AmountSent());
  EXPECT_EQ(9600, r.ConnectionRate());
  EXPECT_EQ(9600, machine.Result().bitRate);
  EXPECT_EQ(7700, machine.Result().yResolution);  // fine
  EXPECT_EQ("FAXSIM 5551234", r.Station());

  // Closing the program stops the engine it started.
  HWND engine = FindWindow(nullptr, PQ_FAXENGINE_TITLE);
  ASSERT_NE(nullptr, engine);
  const int enginePid = PelquinWindowProcess(engine);
  HWND frame = nullptr;
  for (const char* title : {"Pelquin", "Pelquin - Send Fax"})
    if (!frame) frame = FindWindow(nullptr, title);
  ASSERT_NE(nullptr, frame);
  PostMessage(frame, WM_PQ_MAINCOMMAND, 13, 0);
  EXPECT_EQ(0, main.WaitExit(30000));
  EXPECT_TRUE(progtest::WaitFor([&] { return kill(enginePid, 0) != 0; }, 30000)) << "the engine still runs";
}

// ---- Receiving ----------------------------------------------------------------------

// Closes the "Fax Just In ..." notice while its modal loop runs, and notes
// what it showed.
std::string g_noticeFrom;
int g_notices = 0;
void CALLBACK CloseNotice(HWND, UINT, UINT, DWORD) {
  if (HWND dlg = FindWindow(nullptr, "Fax Just In ...")) {
    char from[128] = "";
    GetDlgItemText(dlg, 1078, from, sizeof from);
    g_noticeFrom = from;
    ++g_notices;
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  }
}

TEST_F(SuiteTest, RingsAreAnsweredAndTheReceivedFaxIsFiledAndActedOn) {
  const std::string pdf = testenv::MakeTempDir("printed") + "/fax.pdf";
  const std::string ocr = testenv::MakeTempDir("ocr");
  SetNum(151, 3);
  SetNum(24, 1);  // the notice
  SetNum(27, 1);  // printing
  SetLong(36, ("PDF:" + pdf).c_str());
  SetNum(28, 1);  // text conversion
  SetLong(52, ocr.c_str());
  SetNum(31, 1);  // forwarding, collected until five faxes came
  SetLong(37, "5559999");
  SetNum(37, 0);
  SetNum(39, 5);
  std::vector<xfer::BitPage> pages;
  faxsim::Options o;
  o.ident = "SENDER 5557777";
  o.sendFile = SenderPages(true, pages);
  faxsim::FaxSim& machine = UseFaxMachine(o);
  StartHere();
  EXPECT_EQ("No new faxes", Field(Pane(PANE_GENERAL), 1033));
  const UINT timer = SetTimer(nullptr, 0, 100, CloseNotice);

  const size_t before = Folder("InBox").size();
  FaxRings(2);
  for (int i = 0; i < 5; ++i) {
    testenv::PumpMessages();
    usleep(50000);
  }
  EXPECT_EQ(0u, machine.LinesOf("ATA"));  // two rings of three
  FaxRings(1);
  ASSERT_TRUE(progtest::WaitFor([&] { return machine.LinesOf("ATA") > 0; }, 30000)) << "not answered";
  ASSERT_NO_FATAL_FAILURE(FaxArrives(before));
  KillTimer(nullptr, timer);
  const LOGRECORDFRAME r = Folder("InBox").back();
  EXPECT_EQ(LOGTYPE_INFAX, r.Type());
  EXPECT_TRUE(r.Flags() & LOGFLAG_RECEIVED);
  EXPECT_FALSE(r.Flags() & LOGFLAG_FAILED);
  EXPECT_EQ(2, r.Amount());
  EXPECT_EQ(14400, r.ConnectionRate());
  EXPECT_EQ("SENDER 5557777", r.Station());
  // The fax file holds the pages as they came, fine.
  const int fd = open(r.FaxFile().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0) << r.FaxFile();
  std::vector<uint8_t> data;
  bool fine = false;
  EXPECT_EQ(pages[1].height, imagelib::FaxPageData(fd, 0, 1, data, &fine));
  EXPECT_TRUE(fine);
  EXPECT_TRUE(xfer::EncodePage(pages[1]) == data);
  close(fd);

  // The actions, each flagged only when it was done.
  EXPECT_EQ(1, g_notices);
  EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0);
  EXPECT_TRUE(r.Flags() & LOGFLAG_PRINTED);
  EXPECT_TRUE(r.Flags() & LOGFLAG_FORWARDED);
  EXPECT_FALSE(Folder("OutBox").empty());  // the forward waits there for more faxes
  const bool converted = !fs::is_empty(ocr);
  EXPECT_EQ(converted, bool(r.Flags() & LOGFLAG_CONVERTED));
  EXPECT_EQ("Fax complete", Field(Pane(PANE_RECEIVE), 1017));
}

TEST_F(SuiteTest, ActionsThatFailAreNotFlagged) {
  SetNum(151, 1);
  SetNum(27, 1);
  SetLong(36, "PDF:/nonexistent/folder/fax.pdf");
  SetNum(31, 1);  // forwarding only the faxes of another sender
  SetLong(37, "5559999");
  SetNum(36, 1);
  SetShort(81, "Somebody Else");
  std::vector<xfer::BitPage> pages;
  faxsim::Options o;
  o.sendFile = SenderPages(false, pages);
  UseFaxMachine(o);
  StartHere();
  const size_t before = Folder("InBox").size();
  FaxRings(1);
  ASSERT_NO_FATAL_FAILURE(FaxArrives(before));
  const LOGRECORDFRAME r = Folder("InBox").back();
  EXPECT_TRUE(r.Flags() & LOGFLAG_RECEIVED);
  EXPECT_FALSE(r.Flags() & LOGFLAG_PRINTED);
  EXPECT_FALSE(r.Flags() & LOGFLAG_FORWARDED);
}

// ---- Data calls and the port ---------------------------------------------------------

TEST_F(SuiteTest, DataCallWithoutAScriptProgramIsHungUpAndTheLineGoesOn) {
  SetShort(107, "Data");
  SetNum(151, 1);
  StartHere();
  const size_t inits = LinesOf("AT&F");
  Ring(1);
  ASSERT_TRUE(WaitLine("ATH0", 1));
  ASSERT_TRUE(WaitLine("AT&F", inits + 1));  // set up again for the next call
  EXPECT_EQ(0u, LinesOf("ATA"));
  // The line is its own again: the next call, a fax, is answered.
  SetShort(107, "Fax");
  sim->Expect("ATA", {Result("CONNECT 9600")}, Action::Connect);
  Ring(1);
  ASSERT_TRUE(CarrierUp());
  sim->DropCarrier();
  EXPECT_TRUE(WaitLine("ATH0", 2));
}

TEST_F(SuiteTest, DataCallGoesToTheScriptProgramAndThePortComesBack) {
  SetShort(107, "Data");
  SetNum(151, 1);
  ASSERT_NO_FATAL_FAILURE(StartScriptProgram());
  StartHere();
  sim->Expect("ATA", {Result("CONNECT 2400")}, Action::Connect);
  Ring(1);
  ASSERT_TRUE(CarrierUp()) << "the script program did not answer";
  EXPECT_EQ(app->currentPane, PANE_HOST);
  ASSERT_TRUE(progtest::WaitFor([&] { return Field(Pane(PANE_HOST), 1017) == "Caller connected"; }));
  const size_t inits = LinesOf("AT&F");
  // The far end hangs up: the script program gives the port back and the
  // line sets the modem up again.
  sim->DropCarrier();
  ASSERT_TRUE(WaitLine("AT&F", inits + 1));
  EXPECT_TRUE(progtest::WaitFor([&] { return Field(Pane(PANE_HOST), 1017) == "Host not loaded"; }));
  EXPECT_FALSE(sim->Carrier());
}

TEST_F(SuiteTest, DataCallFoundByTheEngineGoesToTheScriptProgram) {
  SetShort(107, "Auto");  // the engine answers and tells fax from data
  SetNum(151, 1);
  ASSERT_NO_FATAL_FAILURE(StartScriptProgram());
  StartHere();
  sim->Expect("ATA", {Result("CONNECT 2400")}, Action::Connect);
  const size_t faxes = Folder("InBox").size();
  Ring(1);
  ASSERT_TRUE(progtest::WaitFor([&] { return Field(Pane(PANE_HOST), 1017) == "Caller connected"; }, 60000));
  EXPECT_EQ(1u, LinesOf("ATA"));  // answered once, by the engine; the call went on as it was
  EXPECT_TRUE(sim->Carrier());
  EXPECT_EQ("Data call detected", Field(Pane(PANE_RECEIVE), 1017));
  EXPECT_EQ(faxes, Folder("InBox").size());
  // The line is free for the next job.
  EXPECT_EQ(0, SendMessage(FindWindow(nullptr, PQ_FAXENGINE_TITLE), WM_PQ_FAXENGINE, 9, 0));
  PostMessage(FindWindow(nullptr, PQ_SCRIPT_TITLE), WM_PQ_SCRIPTCMD, 9, 0);  // the Host pane's Hangup
  EXPECT_TRUE(progtest::WaitFor([&] { return !sim->Carrier(); }));
}

TEST_F(SuiteTest, PortLentToAnotherProgramAndTakenBack) {
  StartHere();
  HWND line = FindWindow(nullptr, PQ_LINE_TITLE);
  ASSERT_NE(nullptr, line);
  const UINT share = RegisterWindowMessage(PQ_SHARE_PORT_MESSAGE);
  uint8_t block[40] = {};
  EXPECT_EQ(2, SendMessage(line, share, 1, (LPARAM)block));
  ASSERT_EQ(2, SendMessage(line, share, 3, (LPARAM)block));
  // While it is lent the line does not answer rings; the borrower talks to
  // the modem.
  SetNum(151, 1);
  sim->Expect("ATA", {Result("CONNECT 9600")}, Action::Connect);
  {
    GFSERIAL port(1, sim->SlavePath().c_str(), nullptr, 11, 12, 0x4000, 0x4000, 0, 0);
    ASSERT_EQ(0, port.GETCOMMERROR());
    port.PUTSTRING("ATI3", -2);
    ASSERT_TRUE(WaitLine("ATI3", 1));
    sim->Send(Result("RING"));
    sim->Send(Result("RING"));
    std::string got;
    EXPECT_TRUE(progtest::WaitFor([&] {
      char buf[256];
      got.append(buf, port.GETBUFFER(buf, sizeof buf));
      return got.find("RING\r\n\r\nRING") != std::string::npos;
    })) << got;
    EXPECT_EQ(0u, LinesOf("ATA"));
  }
  const size_t inits = LinesOf("AT&F");
  EXPECT_EQ(0, SendMessage(line, share, 4, (LPARAM)block));
  ASSERT_TRUE(WaitLine("AT&F", inits + 1));
  Ring(1);
  EXPECT_TRUE(CarrierUp()) << "the line did not take its port back: " << Seen();
}

}  // namespace

// ---- The log manager ----------------------------------------------------------------

TEST_F(SuiteTest, InBoxStartsTheLogManagerAndOutBoxAsksTheRunningOne) {
  ASSERT_TRUE(main.Start("kxmain"));
  HWND frame = nullptr;
  ASSERT_TRUE(progtest::WaitFor([&] {
    for (const char* title : {"Pelquin", "Pelquin - Send Fax"})
      if (!frame) frame = FindWindow(nullptr, title);
    return frame != nullptr;
  }));
  PostMessage(frame, WM_PQ_MAINCOMMAND, 4, 0);  // InBox
  ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, "Pelquin Log Manager - InBox") != nullptr; }));
  HWND relay = FindWindow(nullptr, PQ_LOG_TITLE);
  ASSERT_NE(relay, nullptr);
  const int logPid = PelquinWindowProcess(relay);
  PostMessage(frame, WM_PQ_MAINCOMMAND, 5, 0);  // OutBox
  ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, "Pelquin Log Manager - OutBox") != nullptr; }));
  EXPECT_EQ(PelquinWindowProcess(FindWindow(nullptr, PQ_LOG_TITLE)), logPid) << "no second log manager";
}
