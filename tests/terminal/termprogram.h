// The terminal program run in the test process against the modem
// simulator: a suite folder with the VT100 configuration and the connection
// WORK.PQC (number 5551234, logon alice / s3cret), started by a test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kxcmmn1.h"
#include "kxdbf1.h"
#include "kxstp1.h"
#include "kxtset1.h"
#include "logtables.h"
#include "modemsim.h"
#include "setupitems.h"
#include "termapp.h"
#include "testenv.h"
#include "win/bytes.h"
#include "winpump.h"

namespace termtest {

inline std::string Suite() {
  CQSETUPPROFILE p;
  char home[260] = "";
  p.GETPROFILE(ELONG_HOMEDIR, home, sizeof home);
  return home;
}

inline std::string LogPath() {
  char path[260] = "";
  MAKEDBFPATH(2, path);
  return path;
}

// The real clock and a plain modem with short waits, no location, no
// initialisation string.
inline void PlainModemItems() {
  PelquinUseRealClock();
  setupitems::SetPlainModemStrings();
  setupitems::SetNum(150, 5000);
  setupitems::SetNum(2, 0);
  setupitems::SetNum(182, 1);
  setupitems::SetLong(22, "");
  setupitems::SetLong(58, "");
}

class TermProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    PlainModemItems();
    setupitems::SetNum(151, 1);
    sim = std::make_unique<modemsim::ModemSim>();
    sim->SetDefaultReply(modemsim::Result("OK"));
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

}  // namespace termtest
