// A new user's first faxes: kxmain started on a fresh suite folder with
// nothing set but the modem's port and the clock runs its first-run set-up,
// then sends a fax put in the OutBox with the Send Fax dialog and answers a
// fax call, on the factory settings alone.
#include "farend.h"
#include "kxdbf1.h"
#include "kxcmmn1.h"
#include "kxsend1.h"
#include "kxstp1.h"
#include "kxwiz1.h"
#include "modalstep.h"
#include "pqmessages.h"
#include "programs_fixture.h"
#include "suitehelpers.h"
#include "testenv.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr long kT0 = 1798000000;  // December 2026
// What the factory settings make of the number: speaker until connect,
// medium volume, all detection, tone dialling.
const char kFactoryDialLine[] = "ATM1L2X4DT5551234";

class FirstFaxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A suite folder that no program has run in: no profile, no tables,
    // no WIN.INI.
    suite::KillDescendants();
    fs::remove_all(PelquinSuiteDir());
    fs::remove_all(PelquinConfigDir());
    ASSERT_TRUE(PelquinEnsureFolders());
    line = std::make_unique<FarEnd>();
    progtest::SetLong(55, line->Port().c_str());
    // The test's clock and the programs' clock are one.
    PelquinSetTime(kT0);
    clock = testenv::WriteFile(testenv::MakeTempDir("clock") + "/now", std::to_string(kT0));
  }
  void TearDown() override {
    if (HasFailure()) std::printf("the modem saw: %s\n", line->Seen().c_str());
    main.Kill();
    suite::KillDescendants();
  }

  // kxmain on its first run: the set-up wizard shows the port the test
  // gave, and finishing it leaves the main window with its line.
  void StartFirstRun() {
    setenv("PELQUIN_TIME_FILE", clock.c_str(), 1);
    ASSERT_TRUE(main.Start("kxmain"));
    unsetenv("PELQUIN_TIME_FILE");
    HWND wizard = nullptr;
    ASSERT_TRUE(progtest::WaitFor([&] { return (wizard = FindWindow(nullptr, KXWIZ_TITLE)) != nullptr; }, 30000))
        << "no set-up wizard on the first run";
    PostMessage(wizard, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, PQ_LINE_TITLE) != nullptr; }, 30000));
    ASSERT_TRUE(progtest::WaitFor([&] { return (frame = FindWindow(nullptr, "Pelquin")) != nullptr; }, 30000));
    CQSETUPPROFILE profile;
    EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)0), 0u) << "the first run is done";
    char port[260] = "";
    EXPECT_EQ(line->Port(), profile.GETPROFILE(ELONG_COMMPORT, port, sizeof port)) << "the wizard kept the port";
  }
  // Closes kxmain as File, Exit does.
  void Close() {
    PostMessage(frame, WM_PQ_MAINCOMMAND, 13, 0);
    EXPECT_EQ(0, main.WaitExit(30000));
  }

  std::unique_ptr<FarEnd> line;  // the far end
  std::string clock;
  progtest::Child main;
  HWND frame = nullptr;
};

TEST_F(FirstFaxTest, AFaxPutInTheOutBoxWithSendFaxIsSent) {
  const std::string doc = testenv::WriteFile(testenv::MakeTempDir("docs") + "/first.txt", "My first fax.\n");
  line->TakeNextCall(kFactoryDialLine, 14400);
  ASSERT_NO_FATAL_FAILURE(StartFirstRun());

  // The Send Fax dialog, run here as the main program runs it (windows of
  // another program are driven by their top-level window only).
  HINSTANCE lib = nullptr;
  ASSERT_EQ(KXLOADLIBRARY(&lib, 18, 1), 0u);
  auto run = reinterpret_cast<int (*)(HWND, LOGRECORDFRAME*, int, int, int)>(GetProcAddress(lib, "DoSendDlgModal"));
  ASSERT_NE(run, nullptr);
  testenv::ModalStep fill([&] {
    HWND dlg = FindWindow(nullptr, KXSEND_TITLE);
    ASSERT_NE(dlg, nullptr);
    SetDlgItemText(dlg, IDC_SD_NAME, "Reader");
    SetDlgItemText(dlg, IDC_SD_NUMBER, "5551234");
    SetDlgItemText(dlg, IDC_SD_SUBJECT, "Hello");
    SendDlgItemMessage(dlg, IDC_SD_DOCS, LB_ADDSTRING, 0, (LPARAM)doc.c_str());
    PostMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  LOGRECORDFRAME job;
  job.Clear();
  EXPECT_EQ(1, run(nullptr, &job, 0, 0, 0));
  FreeLibrary(lib);
  ASSERT_EQ(1u, suite::Folder("OutBox").size());

  std::vector<LOGRECORDFRAME> sent;
  int step = 0;
  ASSERT_TRUE(progtest::WaitFor([&] { return ++step % 20 == 0 && !(sent = suite::Folder("Sent")).empty(); }, 90000))
      << "the fax never reached Sent";
  const LOGRECORDFRAME& r = sent.front();
  EXPECT_EQ(LOGFLAG_SENT, r.Flags() & (LOGFLAG_SENT | LOGFLAG_FAILED | LOGFLAG_INPROGRESS));
  EXPECT_EQ(0, r.Result());
  EXPECT_EQ("Reader", r.Name());
  EXPECT_EQ(14400, r.ConnectionRate());
  EXPECT_EQ(2u, line->PagesTaken());  // the cover page and the letter
  EXPECT_EQ(line->PagesTaken(), r.AmountSent());
  EXPECT_TRUE(suite::Folder("OutBox").empty());
  Close();
}

TEST_F(FirstFaxTest, AFaxCallIsAnsweredAndFiledInTheInBox) {
  std::vector<std::string> pages;
  progtest::MakeFaxFile("incoming.pqx", 2, &pages);
  ASSERT_NO_FATAL_FAILURE(StartFirstRun());

  ASSERT_TRUE(line->Call(pages, 9600, 4)) << "the call was not answered";
  EXPECT_EQ(1u, line->LinesOf("ATA"));
  std::vector<LOGRECORDFRAME> inbox;
  int step = 0;
  ASSERT_TRUE(progtest::WaitFor([&] { return ++step % 20 == 0 && !(inbox = suite::Folder("InBox")).empty(); }, 90000))
      << "no fax in the InBox";
  const LOGRECORDFRAME& r = inbox.front();
  EXPECT_EQ(LOGTYPE_INFAX, r.Type());
  EXPECT_TRUE(r.Flags() & LOGFLAG_RECEIVED);
  EXPECT_FALSE(r.Flags() & LOGFLAG_FAILED);
  EXPECT_EQ(2, r.Amount());
  EXPECT_EQ(9600, r.ConnectionRate());
  EXPECT_TRUE(fs::exists(r.FaxFile())) << r.FaxFile();
  Close();
}

}  // namespace
