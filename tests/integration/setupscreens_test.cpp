// kxmain's Setup commands open the setup library's screens, and a person
// working them from outside (the pqwin tool, as another program of the
// session) changes what the suite stores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kxcmmn1.h"
#include "kxstp1.h"
#include "kxstdg1.h"
#include "kxtset1.h"
#include "kxwiz1.h"
#include "modalstep.h"
#include "modemsim.h"
#include "pqmessages.h"
#include "pqtemplate.h"
#include "programs_fixture.h"
#include "suitehelpers.h"
#include "testenv.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

// The Setup menu's commands of the main frame.
constexpr WPARAM kHostSetup = 32797, kPreferences = 32803, kRemoteAccess = 32805, kModemSetup = 32851,
                 kMobile = 40011, kTransfer = 32845, kReceiveFax = 32844, kSendFax = 32843;

// Each test works on its own kxmain process over emptied suite and config folders. Changes go in
// through pqwin and are read back through kxprofile, both separate programs, so a passing check
// means the value left the screen's process and reached the store.
class SetupScreensTest : public ::testing::Test {
 protected:
  // These screens need no answering modem, so the port is a device that gives none. The wrapper
  // matters because an ASSERT inside Fresh returns only from Fresh; without it the test body would
  // run with no frame.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Fresh("/dev/null")); }
  // kxmain on a fresh suite folder with the modem's port, past its first-run wizard.
  void Fresh(const std::string& port, bool start = true) {
    // Running programs are ended before the folders go, so none of them writes into a folder while
    // it is removed and made again.
    suite::KillDescendants();
    fs::remove_all(PelquinSuiteDir());
    fs::remove_all(PelquinConfigDir());
    ASSERT_TRUE(PelquinEnsureFolders());
    // The port is stored before kxmain starts, so the program finds it when it first reads its
    // profile.
    progtest::SetLong(55, port.c_str());
    // With start false the caller can store more settings first and then call Start itself.
    if (start) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
  }
  void Start() {
    ASSERT_TRUE(main.Start("kxmain"));
    // Windows of this kxmain only: the one a test before ended may still be
    // published for a moment.
    auto ours = [&](const char* title) {
      // FindWindow gives one window of that title. If it belongs to another process the answer is
      // null, and the surrounding WaitFor simply asks again.
      HWND w = FindWindow(nullptr, title);
      return w && PelquinWindowProcess(w) == main.Pid() ? w : nullptr;
    };
    HWND wizard = nullptr;
    ASSERT_TRUE(progtest::WaitFor([&] { return (wizard = ours(KXWIZ_TITLE)) != nullptr; }, 30000));
    // Posted rather than sent, so the test does not block inside the wizard's handling of OK; the
    // wait for the main frame below shows that the wizard was left.
    PostMessage(wizard, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(progtest::WaitFor([&] { return (frame = ours("Pelquin")) != nullptr; }, 30000));
  }
  void TearDown() override {
    // Ended as File, Exit ends it, so its windows leave the session with it
    // (a killed program's titles can outlive it there for a moment and be
    // found by the next test's pqwin).
    if (frame && IsWindow(frame)) {
      PostMessage(frame, WM_PQ_MAINCOMMAND, 13, 0);
      main.WaitExit(20000);
    }
    // Also covers a kxmain whose frame was never found, or that did not exit within the 20
    // seconds.
    main.Kill();
    suite::KillDescendants();
  }
  // pqwin run as a program; its exit code, its output in *out.
  int Pqwin(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<std::string> argv{testenv::BinDir() + "/pqwin"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testenv::Run(argv, out);
  }
  // Reads one stored item by its kind ("num", "short" or "long") and number. Trailing newlines of
  // the tool's output are dropped so that the text compares directly; the exit code is not looked
  // at.
  std::string Get(const char* kind, int item) {
    std::string out;
    testenv::Run({testenv::BinDir() + "/kxprofile", "get", kind, std::to_string(item)}, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The menu command, and its screen up.
  void Open(WPARAM command, const char* title) {
    ASSERT_EQ(Pqwin({"command", "Pelquin", std::to_string(command)}), 0);
    ASSERT_EQ(Pqwin({"wait", title, "30"}), 0) << "no \"" << title << "\"";
  }

  progtest::Child main;
  // Null until Start has found the main window; TearDown relies on that to know whether there is a
  // window to ask for an exit.
  HWND frame = nullptr;
};

// Each row opens one screen, applies its steps, presses OK and compares a single stored item. The
// rows share one kxmain, so a screen must be gone before the next row opens its own.
TEST_F(SetupScreensTest, EachSetupCommandOpensItsScreenAndOkStoresAField) {
  const std::string uploads = testenv::MakeTempDir("uploads");
  struct Case {
    WPARAM command;
    const char* title;
    // The steps leave out the window title, which the loop puts in as the second word.
    std::vector<std::vector<std::string>> steps;  // pqwin commands before OK
    const char* kind;
    int item;
    const char* want;
  } cases[] = {
      {kPreferences, "Preferences Setup", {{"text", "756", "6"}}, "num", 151, "6"},
      {kHostSetup, "Host Setup", {{"text", "1031", uploads}, {"text", "1658", "45"}}, "num", 45, "45"},
      {kModemSetup, "Modem Setup", {{"text", "750", "ATA1"}}, "short", 113, "ATA1"},
      {kMobile, "Mobile", {{"text", "1602", "ATS0=2"}}, "short", 167, "ATS0=2"},
      {kRemoteAccess, "Remote Access", {{"text", "764", "5550199"}}, "long", 41, "5550199"},
      {kReceiveFax, "Receive Fax Setup", {{"text", "1558", uploads}, {"check", "1581", "1"}}, "num", 24, "1"},
      {kTransfer, "File Transfer Setup", {{"text", "981", uploads}, {"text", "983", uploads}, {"check", "994", "1"}},
       "num", 90, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_NO_FATAL_FAILURE(Open(c.command, c.title));
    for (auto step : c.steps) {
      // For example {"text", "756", "6"} becomes {"text", "Preferences Setup", "756", "6"}. The
      // step is a copy because the table's rows are const here.
      step.insert(step.begin() + 1, c.title);
      EXPECT_EQ(Pqwin(step), 0);
    }
    EXPECT_EQ(Pqwin({"click", c.title, "1"}), 0);
    // The store is read only after the window is gone, since OK is handled in another process and
    // may still be saving.
    EXPECT_TRUE(progtest::WaitFor([&] { return FindWindow(nullptr, c.title) == nullptr; }, 20000)) << "still open";
    EXPECT_EQ(Get(c.kind, c.item), c.want);
  }
}

TEST_F(SetupScreensTest, CancelChangesNothing) {
  // The comparison is with the value found beforehand, so the test does not depend on what a fresh
  // profile holds.
  const std::string before = Get("num", 151);
  ASSERT_NO_FATAL_FAILURE(Open(kPreferences, "Preferences Setup"));
  EXPECT_EQ(Pqwin({"text", "Preferences Setup", "756", "9"}), 0);
  // 1525 is the Default button. Cancel must therefore drop both the typed 9 and whatever Default
  // put in its place.
  EXPECT_EQ(Pqwin({"click", "Preferences Setup", "1525"}), 0);
  EXPECT_EQ(Pqwin({"click", "Preferences Setup", "2"}), 0);
  EXPECT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, "Preferences Setup") == nullptr; }, 20000));
  EXPECT_EQ(Get("num", 151), before);
}

TEST_F(SetupScreensTest, PqwinDumpsTheCurrentPageAndTurnsPages) {
  ASSERT_NO_FATAL_FAILURE(Open(kHostSetup, "Host Setup"));
  std::string general, line;
  EXPECT_EQ(Pqwin({"dump", "Host Setup"}, &general), 0);
  EXPECT_NE(general.find("1031\tEDIT"), std::string::npos) << general;
  // A dump line is tab-separated: control number, class, state and text. Default is disabled while
  // the page is as it was opened.
  EXPECT_NE(general.find("1525\tBUTTON\tdisabled\t&Default"), std::string::npos) << general;
  // The page is left only with an upload folder that exists.
  EXPECT_EQ(Pqwin({"text", "Host Setup", "1031", testenv::MakeTempDir("up")}), 0);
  EXPECT_EQ(Pqwin({"page", "Host Setup", "2"}), 0);
  EXPECT_EQ(Pqwin({"dump", "Host Setup"}, &line), 0);
  EXPECT_NE(line.find("1663\tCOMBOBOX"), std::string::npos) << line;
  // The dump covers the current page only, so the absence of the upload field proves that the page
  // really turned.
  EXPECT_EQ(line.find("1031\tEDIT"), std::string::npos) << "the General page is hidden";
  const std::string png = testenv::MakeTempDir("png") + "/host.png";
  EXPECT_EQ(Pqwin({"png", "Host Setup", png}), 0);
  EXPECT_TRUE(fs::exists(png));
  EXPECT_EQ(Pqwin({"click", "Host Setup", "2"}), 0);
}

// Send Fax Setup from its menu command: a field and a cover page chosen from
// outside are stored with OK, and nothing with Cancel after Default.
TEST_F(SetupScreensTest, SendFaxSetupStoresAFieldAndACoverPage) {
  // The folder and its templates are made before the screen opens, so that it finds them. Long
  // item 0 gives the base folder, and item 1 gets just the name below it.
  const std::string folder = JOINPATH(Get("long", 0).c_str(), "covers");
  fs::create_directories(folder);
  progtest::SetLong(1, "covers");
  for (const char* name : {"first.cvr", "second.cvr"}) {
    PqTemplate t;
    t.description = name;
    ASSERT_TRUE(PqWriteTemplate((folder + "/" + name).c_str(), t));
  }
  const char* title = KXSTDG_SENDFAX_TITLE;
  ASSERT_NO_FATAL_FAILURE(Open(kSendFax, title));
  EXPECT_EQ(Pqwin({"text", title, "731", "+1 555 0199"}), 0);
  EXPECT_EQ(Pqwin({"check", title, "1071", "1"}), 0);
  EXPECT_EQ(Pqwin({"page", title, "1"}), 0);
  // The list counts from 0, so entry 1 is second.cvr, which is what short item 38 must hold after
  // OK.
  EXPECT_EQ(Pqwin({"select", title, "1560", "1"}), 0);
  EXPECT_EQ(Pqwin({"click", title, "1"}), 0);
  EXPECT_TRUE(progtest::WaitFor([&] { return FindWindow(nullptr, title) == nullptr; }, 20000)) << "still open";
  EXPECT_EQ(Get("short", 71), "+1 555 0199");
  EXPECT_EQ(Get("num", 11), "1");
  EXPECT_EQ(Get("short", 38), "second.cvr");
  // The second round starts from the stored values. It picks entry 0, a different cover from the
  // stored one, so a Cancel that saved would show.
  ASSERT_NO_FATAL_FAILURE(Open(kSendFax, title));
  EXPECT_EQ(Pqwin({"text", title, "731", "changed"}), 0);
  EXPECT_EQ(Pqwin({"click", title, "1525"}), 0);
  EXPECT_EQ(Pqwin({"page", title, "1"}), 0);
  EXPECT_EQ(Pqwin({"select", title, "1560", "0"}), 0);
  EXPECT_EQ(Pqwin({"click", title, "2"}), 0);
  EXPECT_TRUE(progtest::WaitFor([&] { return FindWindow(nullptr, title) == nullptr; }, 20000));
  EXPECT_EQ(Get("short", 71), "+1 555 0199");
  EXPECT_EQ(Get("short", 38), "second.cvr");
}

TEST_F(SetupScreensTest, ThePasswordFieldGivesNoTextToAnotherProgram) {
  ASSERT_NO_FATAL_FAILURE(Open(kRemoteAccess, "Remote Access"));
  EXPECT_EQ(Pqwin({"text", "Remote Access", "765", "Hidden1"}), 0);
  std::string shown;
  // Without a fourth word the text command reads the field instead of setting it.
  EXPECT_EQ(Pqwin({"text", "Remote Access", "765"}, &shown), 0);
  EXPECT_EQ(shown.find("Hidden1"), std::string::npos) << shown;
  EXPECT_EQ(Pqwin({"click", "Remote Access", "1"}), 0);
  EXPECT_TRUE(progtest::WaitFor([] { return FindWindow(nullptr, "Remote Access") == nullptr; }, 20000));
  EXPECT_EQ(Get("short", 84).find("Hidden1"), std::string::npos);
  // The stored form must differ from the typed password yet not be empty; without this check a
  // screen that stored nothing would pass.
  EXPECT_NE(Get("short", 84), "");
}

// Line Settings Setup has no caller in the suite: the test runs it as a
// caller would, then kxmain opens its line with what it stored.
class LineSettingsSuiteTest : public SetupScreensTest {
 protected:
  // Replaces the base SetUp, which would start kxmain on /dev/null before the simulator's port is
  // known.
  void SetUp() override {}
};

TEST_F(LineSettingsSuiteTest, KxmainOpensItsPortAtTheSpeedStoredForTheDefaultConnection) {
  if (!testenv::HaveTool("stty")) GTEST_SKIP() << "stty is needed";
  modemsim::ModemSim modem;
  modem.SetDefaultReply(modemsim::Result("OK"));
  ASSERT_NO_FATAL_FAILURE(Fresh(modem.SlavePath(), false));
  {
    // The block ends this object before the setup library opens its screen for the same
    // connection.
    CQTERMSETTINGS def("DEFAULT.PQC");
    def.LOAD(1);
    ASSERT_EQ(def.SAVE(0), 1);
  }
  progtest::SetShort(ESHORT_DEFCONNECTION, "DEFAULT.PQC");
  HINSTANCE lib = nullptr;
  ASSERT_EQ(KXLOADLIBRARY(&lib, ESHORT_SETUPDLL, 1), 0u);
  auto init = reinterpret_cast<WORD (*)()>(GetProcAddress(lib, "InitSetupDlg"));
  auto run = reinterpret_cast<WORD (*)(HWND)>(GetProcAddress(lib, "DoPortSetupDlgModal"));
  // Both entry points are looked up by name, so they are checked before either is called.
  ASSERT_TRUE(init && run);
  init();
  // The step is set up before run, because run does not return until the sheet closes. A call that
  // comes before the sheet exists does nothing.
  testenv::ModalStep step([] {
    HWND sheet = FindWindow(nullptr, "Line Settings Setup");
    if (!sheet) return;
    HWND page = HandleFromValue<HWND>((UINT)SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND speed = GetDlgItem(page, 1021);
    SendMessage(speed, CB_SETCURSEL, 12, 0);  // 57600
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the page is told by hand. The message is packed the
    // 16-bit way: control number in wParam, the combo's handle value in the low word of lParam and
    // the code in the high word.
    SendMessage(page, WM_COMMAND, 1021, MAKELPARAM(HandleValue(speed), CBN_SELCHANGE));
    SendMessage(sheet, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(run(nullptr), 1);
  FreeLibrary(lib);
  // Started only now, so that kxmain reads the saved connection when it opens its line.
  ASSERT_NO_FATAL_FAILURE(Start());
  std::string out;
  EXPECT_TRUE(progtest::WaitFor([&] {
    // Emptied each round, so the search and the failure message see only the latest stty output.
    // Polling is needed because the frame can appear before the port is set up.
    out.clear();
    testenv::Run({"stty", "-F", modem.SlavePath()}, &out);
    return out.find("speed 57600") != std::string::npos;
  }, 20000)) << out;
}

// A plain reader of one key of an INI file, the test's own.
std::string IniValue(const std::string& path, const std::string& section, const std::string& key) {
  // Walks the file line by line, remembering the last section header. With "[Login]" then
  // "Name=guest", asking for Login and Name matches "Name=" at the line's start and returns
  // "guest". Matching is exact, the first hit wins, and a missing key gives an empty string.
  const std::string text = testenv::ReadFile(path);
  std::string current;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A last line without a newline is still handled: the position moves to the end of the text
    // and the loop stops after it.
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') current = line.substr(1, line.size() - 2);
    else if (current == section && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

TEST_F(SetupScreensTest, FileNewConnectionOpensConnectionSetupAndOkStoresAField) {
  constexpr WPARAM kFileNew = 32818;
  ASSERT_EQ(Pqwin({"command", "Pelquin", std::to_string(kFileNew)}), 0);
  ASSERT_EQ(Pqwin({"wait", "New", "30"}), 0);
  EXPECT_EQ(Pqwin({"click", "New", "1"}), 0);  // "Connection File", the first entry
  const char* title = "Connect - Default";
  ASSERT_EQ(Pqwin({"wait", title, "30"}), 0) << "a fresh suite folder gets its DEFAULT.PQC";
  EXPECT_EQ(Pqwin({"text", title, "1150", "5551234"}), 0);
  EXPECT_EQ(Pqwin({"text", title, "1141", "guest"}), 0);
  EXPECT_EQ(Pqwin({"click", title, "1"}), 0);
  EXPECT_TRUE(progtest::WaitFor([&] { return FindWindow(nullptr, title) == nullptr; }, 20000)) << "still open";
  const std::string file = PelquinSuiteDir() + std::string("/DEFAULT.PQC");
  EXPECT_EQ(IniValue(file, "Connection", "Number"), "5551234");
  EXPECT_EQ(IniValue(file, "Login", "Name"), "guest");
  // The description was not edited, so OK must write it back unchanged beside the new number and
  // name.
  EXPECT_EQ(IniValue(file, "Connection", "Description"), "Default");
}

TEST_F(SetupScreensTest, TheTerminalsConnectionEntriesOpenTheSheetOnTheirPages) {
  constexpr WPARAM kConnectionSetup = 32811, kLineSetup = 32815;
  progtest::Child term;
  ASSERT_TRUE(term.Start("pqterm"));
  HWND termFrame = nullptr;
  ASSERT_TRUE(progtest::WaitFor([&] { return (termFrame = FindWindow(nullptr, "Pelquin Terminal")) != nullptr; }, 30000));
  const char* title = "Connect - Default";
  struct Case {
    WPARAM command;
    int control;  // a control of the opening page
  } cases[] = {{kConnectionSetup, 1128}, {kLineSetup, 1021}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PostMessage(termFrame, WM_COMMAND, c.command, 0);
    ASSERT_EQ(Pqwin({"wait", title, "30"}), 0);
    HWND sheet = nullptr;
    // pqwin waited in its own process; this test needs the window's handle itself to ask for the
    // current page.
    ASSERT_TRUE(progtest::WaitFor([&] { return (sheet = FindWindow(nullptr, title)) != nullptr; }, 10000));
    HWND page = HandleFromValue<HWND>((UINT)SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    // Each row names a control of a different page, so finding it on the current page shows which
    // page the command opened.
    EXPECT_TRUE(page && GetDlgItem(page, c.control)) << "the opening page";
    EXPECT_EQ(Pqwin({"click", title, "2"}), 0);
    EXPECT_TRUE(progtest::WaitFor([&] { return FindWindow(nullptr, title) == nullptr; }, 20000));
  }
  term.Kill();
}

}  // namespace
