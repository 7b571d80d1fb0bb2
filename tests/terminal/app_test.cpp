// The terminal program in the test process: a connection named on the
// command line dials and logs on against the modem simulator, the host's
// colours reach the window, and every data call is one log record.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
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
#include "testenv.h"
#include "win/bytes.h"
#include "winpump.h"

namespace {

using modemsim::Action;
using modemsim::Result;

std::string Suite() {
  CQSETUPPROFILE p;
  char home[260] = "";
  p.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  return home;
}

std::string LogPath() {
  char path[260] = "";
  MAKEDBFPATH(2, path);
  return path;
}

class TermProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    PelquinUseRealClock();
    setupitems::SetPlainModemStrings();
    setupitems::SetNum(150, 5000);
    setupitems::SetNum(2, 0);
    setupitems::SetNum(182, 1);
    setupitems::SetNum(151, 1);
    setupitems::SetLong(22, "");
    setupitems::SetLong(58, "");
    sim = std::make_unique<modemsim::ModemSim>();
    sim->SetDefaultReply(Result("OK"));
    setupitems::SetLong(55, sim->SlavePath().c_str());
    logtables::Remove(LogPath());
    testenv::WriteFile(JOINPATH(Suite().c_str(), "TERMCFG.INI"), "[Config]\nConfig0=Default\n[Default]\nType=1\n");
    CQTERMSETTINGS s(JOINPATH(Suite().c_str(), "WORK.PQC").c_str());
    s.LOAD(1);
    s.SetText(termset::NameAt, termset::NameSize, "Work");
    s.SetText(termset::NumberAt, termset::NumberSize, "5551234");
    s.SetText(termset::UserAt, termset::UserSize, "alice");
    s.SetText(termset::PasswordAt, termset::PasswordSize, "s3cret");
    Step(s, 0, 4, "login:", 10);
    Step(s, 1, 1, "", 0);
    Step(s, 2, 4, "Password:", 10);
    Step(s, 3, 2, "", 0);
    s.loginConfirmed = 1;
    ASSERT_EQ(s.SAVE(0), 1);
  }
  void TearDown() override {
    if (app) {
      if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
      testenv::PumpMessages();
      app->ReleasePort();
      app->ExitInstance();
      delete app;
      app = nullptr;
    }
    sim.reset();
  }
  static void Step(CQTERMSETTINGS& s, int i, int action, const char* text, int seconds) {
    const size_t at = termset::StepsAt + size_t(i) * termset::StepSize;
    s.Set16(at, action);
    s.SetText(at + termset::StepTextAt, termset::StepTextSize, text);
    le::Put16(s.RECORD(), at + termset::StepSecondsAt, uint16_t(seconds));
  }
  BOOL Start(const char* commandLine) {
    app = new CTermApp;
    AfxWinInit(AfxGetInstanceHandle(), nullptr, commandLine, SW_SHOWNORMAL);
    const BOOL ok = app->InitInstance();
    testenv::PumpMessages();
    return ok;
  }
  CTermView* View() { return app ? app->View() : nullptr; }
  std::string Screen() {
    CTermEmulator* e = View() ? View()->GetEmulator() : nullptr;
    std::string s;
    if (!e) return s;
    for (int r = 0; r < e->ScreenRows(); ++r) {
      for (int c = 0; c < e->ScreenCols(); ++c) {
        const uint8_t ch = e->Cell(e->ScreenTop() + r, c)[0];
        s += char(ch ? ch : ' ');
      }
      s += '\n';
    }
    return s;
  }
  bool WaitFor(const std::function<bool()>& done, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      testenv::PumpMessages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  std::unique_ptr<modemsim::ModemSim> sim;
  CTermApp* app = nullptr;
};

TEST_F(TermProgram, ConnectionOnTheCommandLineDialsLogsOnAndIsLogged) {
  sim->Expect("ATM2L2X4DT5551234", {Result("CONNECT 19200"), "Welcome\r\nLOGIN: "}, Action::Connect);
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
  const int row = int(at / 81), col = int(at % 81);
  CTermDisplay* d = View()->GetEmulator()->GetDisplay();
  ::UpdateWindow(View()->m_hWnd);
  const std::string png = std::string(std::getenv("PELQUIN_HOME")) + "/pqterm-window.png";
  ASSERT_TRUE(PelquinSaveWindowImage(app->m_pMainWnd->m_hWnd, png.c_str()));
  std::printf("terminal window image: %s\n", png.c_str());
  const std::string viewPng = std::string(std::getenv("PELQUIN_HOME")) + "/pqterm-view.png";
  ASSERT_TRUE(PelquinSaveWindowImage(View()->m_hWnd, viewPng.c_str()));
  QImage image(QString::fromStdString(viewPng));
  ASSERT_FALSE(image.isNull());
  // Somewhere inside the first "R" cell a pixel of the glyph is red.
  bool red = false;
  for (int y = row * d->CellHeight(); y < (row + 1) * d->CellHeight(); ++y)
    for (int x = col * d->CellWidth(); x < (col + 1) * d->CellWidth(); ++x)
      if (image.pixelColor(x, y) == QColor(255, 0, 0)) red = true;
  EXPECT_TRUE(red);

  // Carrier loss ends the call: one record, type 7, with its duration.
  sim->DropCarrier();
  ASSERT_TRUE(WaitFor([&] {
    const unsigned char* s = View()->GetCallStatus();
    return s && le::Get16(s, 0) == 0;
  }));
  testenv::PumpMessages();
  const auto records = logtables::Folder(LogPath(), "Data");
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
  EXPECT_EQ(records[0].Result(), 6001);
  EXPECT_TRUE(sim->WaitForReceived("ATM2L2X4DT5551234\r"));
  EXPECT_EQ(sim->Received().find("alice"), std::string::npos);
}

TEST_F(TermProgram, AnsweredCallIsTypeEight) {
  ASSERT_TRUE(Start(""));
  sim->Expect("ATA", {Result("CONNECT 19200")}, Action::Connect);
  sim->Send("\r\nRING\r\n");
  HWND relay = ::FindWindow(nullptr, PQ_TERMINAL_TITLE);
  ASSERT_NE(relay, nullptr);
  EXPECT_NE(::SendMessage(relay, WM_PQ_SCRIPTCMD, 5, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return sim->Carrier(); }));
  sim->Send("host text");
  ASSERT_TRUE(WaitFor([&] { return Screen().find("host text") != std::string::npos; })) << Screen();
  const auto records = logtables::Folder(LogPath(), "Data");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Type(), LOGTYPE_INDATA);
  // Requests not meant for the terminal change nothing.
  EXPECT_EQ(::SendMessage(relay, WM_PQ_TERMCMD, 7, 0), 0);
}

}  // namespace
