// A new user's first faxes: kxmain started on a fresh suite folder with
// nothing set but the modem's port and the clock runs its first-run set-up,
// then sends a fax the user puts in the OutBox with its Send Fax dialog and
// answers a fax call, on the factory settings alone.
#include "farend.h"
#include "kxdbf1.h"
#include "kxsend1.h"
#include "kxstp1.h"
#include "kxwiz1.h"
#include "pqmessages.h"
#include "programs_fixture.h"
#include "suitehelpers.h"
#include "testenv.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
    // Windows of this kxmain only: one a test before ended may still be
    // published for a moment.
    auto ours = [&](const char* title) {
      HWND w = FindWindow(nullptr, title);
      return w && PelquinWindowProcess(w) == main.Pid() ? w : nullptr;
    };
    HWND wizard = nullptr;
    ASSERT_TRUE(progtest::WaitFor([&] { return (wizard = ours(KXWIZ_TITLE)) != nullptr; }, 30000))
        << "no set-up wizard on the first run";
    PostMessage(wizard, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(progtest::WaitFor([&] { return ours(PQ_LINE_TITLE) != nullptr; }, 30000));
    ASSERT_TRUE(progtest::WaitFor([&] { return (frame = ours("Pelquin")) != nullptr; }, 30000));
    CQSETUPPROFILE profile;
    EXPECT_EQ(profile.GETPROFILE((ESETUPNUMITEMS)0), 0u) << "the first run is done";
    char port[260] = "";
    EXPECT_EQ(line->Port(), profile.GETPROFILE(ELONG_COMMPORT, port, sizeof port)) << "the wizard kept the port";
    // The line is ready once the modem took its set-up and the status says
    // "Idle": a command sent before that meets a port that is still busy.
    ASSERT_TRUE(progtest::WaitFor([&] { return line->LinesOf("AT&FE0V1") >= 1 && HasChildText(frame, "Idle"); },
                                  30000))
        << "the line did not become idle";
  }
  static bool HasChildText(HWND parent, const char* text, int depth = 0) {
    if (depth > 8) return false;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char buf[256] = "";
      SendMessage(c, WM_GETTEXT, sizeof buf, (LPARAM)buf);
      if (std::strcmp(buf, text) == 0 || HasChildText(c, text, depth + 1)) return true;
    }
    return false;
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

  // Send Fax, the first button, as another program presses it; the user
  // fills kxmain's dialog.
  PostMessage(frame, WM_PQ_MAINCOMMAND, 1, 0);
  HWND dlg = nullptr;
  ASSERT_TRUE(progtest::WaitFor([&] { return (dlg = FindWindow(nullptr, KXSEND_TITLE)) != nullptr; }, 30000));
  HWND docs = nullptr;
  ASSERT_TRUE(progtest::WaitFor([&] { return (docs = suite::ControlOf(dlg, IDC_SD_DOCS)) != nullptr; }));
  SetWindowText(suite::ControlOf(dlg, IDC_SD_NAME), "Reader");
  SetWindowText(suite::ControlOf(dlg, IDC_SD_NUMBER), "5551234");
  SetWindowText(suite::ControlOf(dlg, IDC_SD_SUBJECT), "Hello");
  SendMessage(docs, LB_ADDSTRING, 0, (LPARAM)doc.c_str());
  PostMessage(dlg, WM_COMMAND, IDOK, 0);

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

namespace {

int Pqwin(const std::vector<std::string>& args) {
  std::vector<std::string> argv{testenv::BinDir() + "/pqwin"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testenv::Run(argv);
}

// The Host pane's Details button as another program presses it (host event
// 102 to the line window): Caller Details opens in kxmain, and OK closes it.
TEST_F(FirstFaxTest, TheHostDetailsEventOpensCallerDetails) {
  ASSERT_NO_FATAL_FAILURE(StartFirstRun());
  ASSERT_EQ(0, Pqwin({"post", PQ_LINE_TITLE, std::to_string(WM_PQ_HOSTEVENT), "102", "0"}));
  auto details = [&] {
    HWND w = FindWindow(nullptr, "Caller Details");
    return w && PelquinWindowProcess(w) == main.Pid() ? w : nullptr;
  };
  ASSERT_TRUE(progtest::WaitFor([&] { return details() != nullptr; }, 30000)) << "no Caller Details";
  EXPECT_EQ(0, Pqwin({"click", "Caller Details", "1"}));
  EXPECT_TRUE(progtest::WaitFor([&] { return details() == nullptr; }, 30000)) << "OK did not close it";
  // The main window takes commands again once the dialog's loop has ended.
  EXPECT_TRUE(progtest::WaitFor([&] { return IsWindowEnabled(frame) != FALSE; }, 30000));
  Close();
}

}  // namespace
