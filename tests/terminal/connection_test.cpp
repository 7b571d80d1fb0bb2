// The connection controller on a pseudo-terminal with the modem simulator:
// dialling with the logon steps, what the host sends reaching the screen,
// busy lines, and the learn script of a login dialogue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "kxcomm2.h"
#include "kxstp1.h"
#include "kxtset1.h"
#include "modemcall.h"
#include "modemsim.h"
#include "setupitems.h"
#include "termconn.h"
#include "termemu.h"
#include "termprogram.h"
#include "testenv.h"
#include "win/bytes.h"

namespace {

using modemsim::Action;
using modemsim::Result;

class TermLine : public ::testing::Test {
 protected:
  void SetUp() override {
    termtest::PlainModemItems();
    sim = std::make_unique<modemsim::ModemSim>();
    port = std::make_unique<GFSERIAL>(1, sim->SlavePath().c_str(), nullptr, 11, 12, 0x4000, 0x4000, 0, 0);
    ASSERT_EQ(port->GETCOMMERROR(), 0);
    port->COMMNOTIFY(1, 0, -1, -1);  // as the program's port runs
    settings.SetText(termset::NumberAt, termset::NumberSize, "5551234");
    settings.SetText(termset::UserAt, termset::UserSize, "alice");
    settings.SetText(termset::PasswordAt, termset::PasswordSize, "s3cret");
    Step(0, 4, "login:", 10);
    Step(1, 1, "", 0);
    Step(2, 4, "Password:", 10);
    Step(3, 2, "", 0);
    emu = MakeEmulator(1);
    ASSERT_EQ(emu->Create(nullptr, nullptr, &settings, port.get(), 25, 80, 25, 80, 0), 1);
  }
  void TearDown() override {
    emu.reset();
    port.reset();
    sim.reset();
  }
  void Step(int i, int action, const char* text, int seconds) {
    const size_t at = termset::StepsAt + size_t(i) * termset::StepSize;
    settings.Set16(at, action);
    settings.SetText(at + termset::StepTextAt, termset::StepTextSize, text);
    le::Put16(settings.RECORD(), at + termset::StepSecondsAt, uint16_t(seconds));
  }
  // Runs the receive pump until the screen shows `text` or the time runs out.
  bool Shows(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      emu->OnCommNotify(0, CN_EVENT, 0);
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::string Screen() const {
    std::string s;
    for (int r = 0; r < emu->ScreenRows(); ++r) {
      for (int c = 0; c < emu->ScreenCols(); ++c) {
        const uint8_t ch = emu->Cell(emu->ScreenTop() + r, c)[0];
        s += char(ch ? ch : ' ');
      }
      s += '\n';
    }
    return s;
  }

  std::unique_ptr<modemsim::ModemSim> sim;
  std::unique_ptr<GFSERIAL> port;
  CQTERMSETTINGS settings;
  std::unique_ptr<CTermEmulator> emu;
};

TEST_F(TermLine, DialLogsOnWithNameAndPassword) {
  sim->Expect("ATM2L2X4DT5551234", {Result("CONNECT 19200"), "Welcome\r\nLOGIN: "}, Action::Connect);
  std::thread host([this] {
    if (sim->WaitForReceived("alice\r")) sim->Send("\r\nPassword: ");
  });
  char number[256] = "5551234";
  const int r = emu->Dial(number, 1, '0');
  host.join();
  EXPECT_EQ(r, MCR_CONNECT);
  EXPECT_TRUE(sim->WaitForReceived("ATM2L2X4DT5551234\r"));
  EXPECT_TRUE(sim->WaitForReceived("alice\rs3cret\r"));
  EXPECT_EQ(settings.Get16(termset::LastResultAt), MCR_CONNECT);
  const unsigned char* status = emu->UpdateStatus();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(le::Get16(status, 0), 1);  // connected

  // What the host sends next reaches the screen, in its colours.
  sim->Send("\x1b[1;31mRED\x1b[0m ok");
  ASSERT_TRUE(Shows("RED ok"));
  const size_t at = Screen().find("RED");
  const int row = int(at / 81), col = int(at % 81);
  EXPECT_EQ(emu->Cell(emu->ScreenTop() + row, col)[2] & 15, 11);
  EXPECT_EQ(TermPalette(11), RGB(255, 0, 0));
}

TEST_F(TermLine, BusyRunsNoLogonStep) {
  sim->Expect("ATM2L2X4DT5551234", {Result("BUSY")});
  char number[256] = "5551234";
  EXPECT_EQ(emu->Dial(number, 1, '0'), MCR_BUSY);
  EXPECT_EQ(settings.Get16(termset::LastResultAt), MCR_BUSY);
  EXPECT_FALSE(sim->WaitForReceived("alice", 200));
}

TEST_F(TermLine, ALogonWaitEndsWhenTheCarrierGoes) {
  sim->Expect("ATM2L2X4DT5551234", {Result("CONNECT 19200"), "Welcome\r\n"}, Action::Connect);
  std::thread host([this] {
    if (sim->WaitForReceived("ATM2L2X4DT5551234\r")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sim->DropCarrier();
    }
  });
  char number[256] = "5551234";
  const auto start = std::chrono::steady_clock::now();
  emu->Dial(number, 1, '0');
  host.join();
  // Well before the step's ten seconds, and the name never went out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
  EXPECT_EQ(sim->Received().find("alice"), std::string::npos);
}

TEST_F(TermLine, LearnScriptOfALoginHoldsNoPassword) {
  sim->ForceConnected();
  const std::string file = testenv::MakeTempDir("learn") + "/login.srp";
  ASSERT_EQ(emu->LearnControl(1, file.c_str()), 1);
  sim->Send("Name: ");
  ASSERT_TRUE(Shows("Name:"));
  for (char c : std::string("bob\r")) emu->OnChar(UINT(uint8_t(c)), 1, 0);
  sim->Send("\r\nPassword: ");
  ASSERT_TRUE(Shows("Password:"));
  for (char c : std::string("hush\r")) emu->OnChar(UINT(uint8_t(c)), 1, 0);
  emu->SendString("a\\b");
  sim->Send("\x1b[6n");  // the emulator's reply stays out of the script
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (sim->Received().find("\x1b[") == std::string::npos && std::chrono::steady_clock::now() < end) {
    emu->OnCommNotify(0, CN_EVENT, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(sim->Received().find("\x1b["), std::string::npos);
  EXPECT_EQ(emu->LearnControl(0, nullptr), 0);
  const std::string text = testenv::ReadFile(file);
  const std::string header =
      "\r\nFUNCTION main()\r\n\r\n    SetBaudRate(19200)\r\n    SetDataBits(8)\r\n    SetParity(\"N\")\r\n"
      "    SetStopBits(\"1\")\r\n\r\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  std::string rest = text.substr(header.size());
  // Seconds depend on the clock: compare the lines around them.
  EXPECT_EQ(rest.rfind("\r\n    WaitForString(\"Name: \", ", 0), 0u) << rest;
  EXPECT_NE(rest.find(")\r\n    HostOut(\"bob\\r\\n\")\r\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find("    WaitForString(\"word: \", "), std::string::npos) << rest;
  EXPECT_NE(rest.find("    HostOut(\"\\r\\n\")\r\n"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("hush"), std::string::npos) << testing::PrintToString(rest);
  EXPECT_NE(rest.find("HostOut(\"a\\x5cb\")\r\n"), std::string::npos) << rest;
  EXPECT_EQ(rest.find("\\x1b["), std::string::npos) << rest;
  EXPECT_EQ(rest.substr(rest.size() - 15), "\r\nENDFUNCTION\r\n");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
