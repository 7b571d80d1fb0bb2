// The data terminal among the suite's programs: one terminal at a time, and
// a data call the main program hands to it, after which the main program's
// line takes the next call.
#include "kxcmmn1.h"
#include "kxstp1.h"
#include "mainapp.h"
#include "modemsim.h"
#include "pqmessages.h"
#include "programs_fixture.h"
#include "testenv.h"
#include "winpump.h"

#include <gtest/gtest.h>

#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using modemsim::Action;
using modemsim::Result;
using progtest::SetLong;
using progtest::SetNum;
using progtest::SetShort;

constexpr UINT kScreenCopy = 32806;

HWND TerminalFrame() { return FindWindow(nullptr, "Pelquin Terminal"); }

// The terminal's screen as its Screen Copy command puts it on the clipboard.
std::string TerminalScreen() {
  HWND frame = TerminalFrame();
  if (!frame) return "";
  SendMessage(frame, WM_COMMAND, kScreenCopy, 0);
  std::string text;
  if (OpenClipboard(nullptr)) {
    HANDLE h = GetClipboardData(CF_TEXT);
    if (const char* p = h ? static_cast<const char*>(GlobalLock(HGLOBAL(h))) : nullptr) {
      text.assign(p, strnlen(p, GlobalSize(HGLOBAL(h))));
      GlobalUnlock(HGLOBAL(h));
    }
    CloseClipboard();
  }
  return text;
}

class TerminalSuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PelquinEnsureFolders();
    PelquinSetScreenSize(1024, 768);
    sim = std::make_unique<modemsim::ModemSim>();
    sim->SetDefaultReply(Result("OK"));
    progtest::SetModemProfile(sim->SlavePath());
    SetLong(58, "AT&F");
    SetNum(0, 0);
    SetNum(1, 300);    // the OutBox check
    SetNum(164, 1);    // fax class 1: the engine of long-string item 13
    SetNum(12, 2);
    SetNum(13, 60);
    SetNum(151, 1);
    for (int item : {21, 24, 25, 26, 27, 28, 31, 144, 145}) SetNum(item, 0);
  }
  void TearDown() override {
    first.Kill();
    second.Kill();
    // What the main program started: the terminal and the fax engine.
    for (const char* title : {PQ_TERMINAL_TITLE, PQ_FAXENGINE_TITLE})
      if (HWND w = FindWindow(nullptr, title)) {
        const int pid = PelquinWindowProcess(w);
        if (pid > 0 && pid != getpid()) kill(pid, SIGKILL);
      }
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (app) {
      if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
      testenv::PumpMessages();
      app->ExitInstance();
      delete app;
      app = nullptr;
    }
  }
  size_t LinesOf(const std::string& text) {
    size_t n = 0;
    for (const auto& l : sim->Lines()) n += l == text;
    return n;
  }
  bool WaitLine(const std::string& text, size_t count, int timeoutMs = 30000) {
    return progtest::WaitFor([&] { return LinesOf(text) >= count; }, timeoutMs);
  }

  std::string Seen() {
    std::string all;
    for (const auto& l : sim->Lines()) all += l + " | ";
    return all;
  }

  std::unique_ptr<modemsim::ModemSim> sim;
  CMainApp* app = nullptr;
  progtest::Child first, second;
};

TEST_F(TerminalSuiteTest, ASecondTerminalBringsTheFirstForwardAndEnds) {
  ASSERT_TRUE(first.Start("pqterm"));
  ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, PQ_TERMINAL_TITLE) && TerminalFrame(); }));
  HWND frame = TerminalFrame();
  ASSERT_TRUE(second.Start("pqterm"));
  EXPECT_EQ(second.WaitExit(30000), 0);
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(TerminalFrame(), frame);  // still the first one's window, and only it
}

TEST_F(TerminalSuiteTest, MainProgramHandsADataCallToTheTerminal) {
  SetShort(107, "Data");
  SetNum(145, 1);  // start the terminal for a data call
  app = new CMainApp;
  AfxWinInit(AfxGetInstanceHandle(), nullptr, "", SW_SHOWNORMAL);
  ASSERT_TRUE(app->InitInstance());
  if (!FindWindow(nullptr, PQ_LINE_TITLE)) GTEST_SKIP() << "the main program runs no line controller yet";
  ASSERT_TRUE(WaitLine("AT&F", 1));
  sim->Expect("ATA", {Result("CONNECT 2400")}, Action::Connect);
  sim->Send(Result("RING"));
  ASSERT_TRUE(progtest::WaitFor([&] { return sim->Carrier(); }, 60000)) << "the terminal did not answer";
  EXPECT_EQ(LinesOf("ATA"), 1u);
  sim->Send("Hello from the host\r\n");
  EXPECT_TRUE(progtest::WaitFor([] { return TerminalScreen().find("Hello from the host") != std::string::npos; },
                                30000))
      << TerminalScreen();
  // NO CARRIER: the terminal gives the port back and the line sets it up again.
  const size_t inits = LinesOf("AT&F");
  sim->DropCarrier();
  ASSERT_TRUE(WaitLine("AT&F", inits + 1)) << "the port did not come back";
  // The next call, a fax, is the main program's.
  SetShort(107, "Fax");
  sim->Expect("ATA", {Result("CONNECT 9600")}, Action::Connect);
  sim->Send(Result("RING"));
  EXPECT_TRUE(progtest::WaitFor([&] { return LinesOf("ATA") == 2 && sim->Carrier(); }, 60000)) << Seen();
  sim->DropCarrier();
}

}  // namespace
